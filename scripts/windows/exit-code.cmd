@echo off
rem Runs %PIVLEN_PROGRAM% with the given arguments and prints its exit code as Windows
rem reports it, a signed 32-bit number (a Unix parent of Wine sees only its lowest byte).
"%PIVLEN_PROGRAM%" %*
echo exit code %ERRORLEVEL%
