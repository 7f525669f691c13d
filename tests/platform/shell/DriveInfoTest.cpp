/*
 * Checks that pretend drives appear in the kind, label and list lookups until removed, and that
 * free space is -1 for a missing folder. The pretend drives are shared state, so the test that
 * adds them clears them at both ends.
 */
#include <gtest/gtest.h>

#include "platform/shell/DriveInfo.h"

TEST(DriveInfo, TestDrivesJoinTheListUntilRemoved)
{
    ClearTestDrives();
    AddTestDrive("/tmp/card", DriveKind::Removable, "NO NAME");
    AddTestDrive("/tmp/disc", DriveKind::Optical, "");
    AddTestDrive("/tmp/card", DriveKind::Removable, "HOLIDAY");  // replaces the first
    EXPECT_EQ(DriveKind::Removable, GetDriveKind("/tmp/card"));
    EXPECT_EQ("HOLIDAY", GetVolumeLabel("/tmp/card"));
    EXPECT_EQ(DriveKind::Optical, GetDriveKind("/tmp/disc"));
    // Counts just these two roots, as the list may hold other drives too.
    int found = 0;
    for (const ShellDrive& drive : ListDrives())
        found += drive.root == "/tmp/card" || drive.root == "/tmp/disc";
    EXPECT_EQ(2, found);
    RemoveTestDrive("/tmp/card");
    EXPECT_EQ(DriveKind::Unknown, GetDriveKind("/tmp/card"));
    ClearTestDrives();
    EXPECT_EQ(DriveKind::Unknown, GetDriveKind("/tmp/disc"));
}

TEST(DriveInfo, FreeSpace)
{
    EXPECT_GT(GetFreeSpace("/tmp"), 0);
    EXPECT_EQ(-1, GetFreeSpace("/no/such/folder/anywhere"));
}
