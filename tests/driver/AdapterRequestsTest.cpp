// Device-level requests of the driver over the simulated bus and camera: opens with formats the
// driver does not offer.
#include "tests/driver/DriverRig.h"

namespace {

using rig::Driver;

// Each a 640 x 480 offer changed in one field the format check compares.
TEST(AdapterRequests, AnOpenWithAFormatThatIsNotOfferedIsAnInvalidParameter) {
  const struct {
    const char* what;
    void (*change)(KS_DATAFORMAT_VIDEOINFOHEADER&);
  } cases[] = {
      {"width", [](KS_DATAFORMAT_VIDEOINFOHEADER& f) { f.VideoInfoHeader.bmiHeader.biWidth = 352; }},
      {"height", [](KS_DATAFORMAT_VIDEOINFOHEADER& f) { f.VideoInfoHeader.bmiHeader.biHeight = 479; }},
      {"image size", [](KS_DATAFORMAT_VIDEOINFOHEADER& f) { f.VideoInfoHeader.bmiHeader.biSizeImage += 3; }},
      {"subformat", [](KS_DATAFORMAT_VIDEOINFOHEADER& f) { f.DataFormat.SubFormat.Data1 ^= 1; }},
      {"specifier", [](KS_DATAFORMAT_VIDEOINFOHEADER& f) { f.DataFormat.Specifier.Data1 ^= 1; }},
  };
  Driver d({0, 0, 0x0208, 0, true});
  ASSERT_EQ(d.initialise(), STATUS_SUCCESS);
  const KS_DATARANGE_VIDEO offer = d.offeredFormats().at(0);
  for (const auto& c : cases) {
    KS_DATAFORMAT_VIDEOINFOHEADER format = rig::FormatOf(offer);
    c.change(format);
    EXPECT_EQ(d.sc.openStream(format), STATUS_INVALID_PARAMETER) << c.what;
    EXPECT_EQ(d.sc.streamObject(), nullptr) << c.what;
  }
  // The refusals left nothing open: the offer itself still opens.
  EXPECT_EQ(d.sc.openStream(rig::FormatOf(offer)), STATUS_SUCCESS);
  d.shutdown();
}

}  // namespace
