#pragma once
// Tests that read the shared samples (../shared beside the checkout) skip
// where that folder is absent, as on a fresh clone.  In CI (CI=true) its
// absence is a failure instead: a run that lost the samples must not pass by
// skipping them.  Plain C++, so that the cabinet library's tests use it too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace quillboxtest {

inline bool sharedFolderRequired()
{
    const char *ci = std::getenv("CI");
    return ci && (strcasecmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

} // namespace quillboxtest

// Ends the test unless `present`: a failure in CI, a skip elsewhere.  `what`
// says what is missing.  Used as a statement: QUILLBOX_REQUIRE_SHARED(ok, "...");
#define QUILLBOX_REQUIRE_SHARED(present, what)                                          \
    switch (0)                                                                          \
    case 0:                                                                             \
    default:                                                                            \
        if (present) {                                                                  \
        } else if (::quillboxtest::sharedFolderRequired())                              \
            GTEST_FAIL() << "CI=true, but " << what;                                    \
        else                                                                            \
            GTEST_SKIP() << what
