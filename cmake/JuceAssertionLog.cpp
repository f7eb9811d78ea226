// JUCE compiles its assertion logger only into debug builds (or with JUCE_LOG_ASSERTIONS, which also
// evaluates every jassert condition). Ours reports the explicit ones, jassertfalse, in every build:
// a leaked or doubly deleted object (JUCE's leak detector) or a misuse JUCE checks for shows on stderr,
// where the tests that host the built plug-in look for it.

#include <juce_core/juce_core.h>

#include <cstdio>

// Debug builds have JUCE's own.
#if ! (JUCE_LOG_ASSERTIONS || JUCE_DEBUG)
namespace juce
{
void JUCE_API JUCE_CALLTYPE logAssertion (const char* const filename, const int lineNum) noexcept
{
    const char* name = filename;
    for (const char* c = filename; *c != 0; ++c)
        if (*c == '/' || *c == '\\')
            name = c + 1;

    std::fprintf (stderr, "JUCE Assertion failure in %s:%d\n", name, lineNum);
    std::fflush (stderr);
}
} // namespace juce
#endif
