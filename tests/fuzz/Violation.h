#pragma once

namespace fuzz
{

/** Called with a description of every broken rule. The default prints it and aborts, which
    is how libFuzzer learns of a failure; the corpus replay records a test failure instead. */
using ViolationHandler = void (*)(const char* rule);

void setViolationHandler(ViolationHandler handler);

/** Reports rule unless holds. */
void expect(bool holds, const char* rule);

} // namespace fuzz
