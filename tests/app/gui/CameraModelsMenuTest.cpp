/*
 * Has a generated list of 52 camera models appended to a menu, checks their order, ids and labels,
 * then tries again with the file gone.
 */
#include "app/common/CameraModels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <wx/menu.h>

namespace {

TEST(CameraModelsMenu, EveryModelGetsItsIdInOrder)
{
    char pattern[] = "/tmp/cameramenu-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string path = folder + "/camera.txt";
    {
        // The stream lives in its own block, so the file is flushed and closed before it is read.
        std::ofstream out(path);
        for (int n = 1; n <= 52; ++n)
            out << "[Model" << n << "]\nCameraDisplayName=Model " << n << "\n";
    }

    wxMenu menu;
    menu.Append(100, wxT("Before"));
    ASSERT_TRUE(AppendCameraModelsToMenu(&menu, wxString::FromUTF8(path)));
    ASSERT_EQ(menu.GetMenuItemCount(), 53u);
    const wxMenuItem* first = menu.FindItemByPosition(1);
    // Ids run on from 6299 by position: the 51st model gets 6349, the 52nd 6350.
    EXPECT_EQ(first->GetId(), 6299);
    EXPECT_EQ(first->GetItemLabelText(), wxT("Model 1"));
    EXPECT_TRUE(first->GetHelp().empty());
    EXPECT_EQ(first->GetKind(), wxITEM_NORMAL);
    // All 52 are listed; the frame answers ids up to the 51st only.
    EXPECT_EQ(menu.FindItemByPosition(51)->GetId(), kCameraModelMenuIdLast);
    EXPECT_EQ(menu.FindItemByPosition(52)->GetId(), kCameraModelMenuIdLast + 1);

    std::remove(path.c_str());
    wxMenu empty;
    // A missing file gives false and leaves the menu untouched.
    EXPECT_FALSE(AppendCameraModelsToMenu(&empty, wxString::FromUTF8(path)));
    EXPECT_EQ(empty.GetMenuItemCount(), 0u);
    std::system(("rm -rf " + folder).c_str());
}

}  // namespace
