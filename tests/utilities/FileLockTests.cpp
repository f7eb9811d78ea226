#include "utilities/FileLock.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using zv::pluginCore::ScopedFileLock;

// flock belongs to an open file, so two locks in one process stand for two processes here.
TEST (ScopedFileLock, IsHeldByOneAtATimeAndAWaiterGivesUpAfterItsTimeOut)
{
    zv::test::ScopedTempFolder temp;
    const auto lockFile = temp / ".a.lock";

    {
        const ScopedFileLock first (lockFile, 0);
        ASSERT_TRUE (first.isLocked());

        const ScopedFileLock second (lockFile, 50);
        EXPECT_FALSE (second.isLocked());
    }

    const ScopedFileLock again (lockFile, 0);
    EXPECT_TRUE (again.isLocked());
}

// Made readable to every user whatever the umask (a run under sudo makes it for the user's later
// runs, which lock it read-only); one that cannot be made gives no lock.
TEST (ScopedFileLock, IsMadeReadableToAllAndCannotBeMadeInAFolderThatIsNotThere)
{
    zv::test::ScopedTempFolder temp;
    const auto lockFile = temp / ".a.lock";
    const auto previousMask = ::umask (077);

    {
        const ScopedFileLock made (lockFile, 0);
        EXPECT_TRUE (made.isLocked());
    }

    ::umask (previousMask);

    struct stat info {};
    ASSERT_EQ (::stat (lockFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0644u);

    EXPECT_FALSE (ScopedFileLock (temp / "missing/.a.lock", 0).isLocked());
    EXPECT_FALSE (ScopedFileLock (juce::File(), 0).isLocked());
}
