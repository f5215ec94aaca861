# shellcheck shell=bash
# Sourced by the packaging scripts once package-info.sh is read: what a package says of the
# build's edition. A demonstration build (the project's stand-in image) says so in the file's
# name (edition_tag), beside the program's name (edition_note) and atop the read-me
# (readme_note); a release build says nothing.
# shellcheck disable=SC2034 # used by the scripts that source this
edition_tag=""
edition_note=""
readme_note=""
# shellcheck disable=SC2154 # edition comes from package-info.sh
if [ "$edition" = demonstration ]; then
    edition_tag="-demonstration"
    edition_note=" (demonstration build)"
    readme_note="DEMONSTRATION BUILD: it carries the project's stand-in firmware image and
cannot update a real pedal (no pedal answers it). Use a release build."
fi
