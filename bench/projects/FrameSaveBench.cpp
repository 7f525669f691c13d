// The frame maker's save: a 1500 x 1000 photo at zoom 2 under a 3000 x 2000 frame with a clear window, written as
// JPEG at the frame's full resolution. The anchor is ImageMagick doing the same: sampling the photo to 3000 x 2000
// (turning and mirroring it for the second case), laying it on white, the frame over it, and writing the JPEG at
// the same quality (75, what the toolkit's writer uses when none is set).
#include <algorithm>

#include <Magick++.h>
#include <benchmark/benchmark.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "bench/AlternatingRatio.h"
#include "bench/GuiToolkit.h"
#include "projects/ZKFrameView.h"

namespace {

const int kFrameWidth = 3000;
const int kFrameHeight = 2000;

struct Scene {
    Scene()
    {
        folder = wxFileName::CreateTempFileName(wxT("fmbench"));
        wxRemoveFile(folder);
        wxFileName::Mkdir(folder, 0700);
        // A frame 150 pixels wide around a clear window, a soft edge between.
        wxImage frame(kFrameWidth, kFrameHeight, false);
        frame.InitAlpha();
        unsigned char* rgb = frame.GetData();
        unsigned char* alpha = frame.GetAlpha();
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x, rgb += 3, ++alpha) {
                const int inside = std::min(std::min(x, kFrameWidth - 1 - x), std::min(y, kFrameHeight - 1 - y)) - 150;
                rgb[0] = static_cast<unsigned char>(120 + (x * 7 + y * 3) % 60);
                rgb[1] = static_cast<unsigned char>(70 + (x + y) % 40);
                rgb[2] = 30;
                *alpha = inside < 0 ? 255 : inside < 4 ? static_cast<unsigned char>(255 - inside * 64) : 0;
            }
        framePath = folder + wxT("/frame.png");
        frame.SaveFile(framePath, wxBITMAP_TYPE_PNG);
        wxImage photo(1500, 1000, false);
        unsigned char* p = photo.GetData();
        for (size_t k = 0; k < size_t(1500) * 1000 * 3; ++k)
            p[k] = static_cast<unsigned char>((k * 2654435761u) >> 13);
        photoPath = folder + wxT("/photo.png");
        photo.SaveFile(photoPath, wxBITMAP_TYPE_PNG);

        window = new wxFrame(nullptr, wxID_ANY, wxT("bench"), wxDefaultPosition, wxSize(820, 620));
        view = new ZKFrameView(window, 5105);
        view->SetZoomRange(10, 200);
        view->SetSize(800, 600);
        view->SetFrame(framePath);
        view->SetPhoto(&photo);
        view->SetZoom(200);
        magickPhoto.read(std::string(photoPath.utf8_str()));
        magickFrame.read(std::string(framePath.utf8_str()));
        ours = std::string((folder + wxT("/ours.jpg")).utf8_str());
        anchor = std::string((folder + wxT("/anchor.jpg")).utf8_str());
    }
    ~Scene()
    {
        window->Destroy();
        for (const wxChar* name : {wxT("/frame.png"), wxT("/photo.png"), wxT("/ours.jpg"), wxT("/anchor.jpg")})
            wxRemoveFile(folder + wxString(name));
        wxRmdir(folder);
    }
    void Anchor(bool turned)
    {
        Magick::Image canvas(Magick::Geometry(kFrameWidth, kFrameHeight), Magick::Color("white"));
        Magick::Image photo = magickPhoto;
        photo.sample(Magick::Geometry("3000x2000!"));
        if (turned) {
            photo.rotate(90);
            photo.flip();
        }
        canvas.composite(photo, 0, 0, MagickCore::OverCompositeOp);
        canvas.composite(magickFrame, 0, 0, MagickCore::OverCompositeOp);
        canvas.quality(75);
        canvas.write(anchor);
    }
    wxString folder, framePath, photoPath;
    wxFrame* window;
    ZKFrameView* view;
    Magick::Image magickPhoto, magickFrame;
    std::string ours, anchor;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void BM_FullResolutionSave(benchmark::State& state)
{
    if (!GetGuiToolkit().ready) {
        state.SkipWithError("no display");
        return;
    }
    Scene& scene = GetScene();
    const bool turned = state.range(0) != 0;
    if (turned) {
        scene.view->RotatePhotoRight();
        scene.view->FlipPhotoVertical();
    }
    RunAlternating(
        state, [&] { benchmark::DoNotOptimize(scene.view->SaveImage(wxString::FromUTF8(scene.ours))); },
        [&] { scene.Anchor(turned); });
    // Both sides wrote the whole picture.
    const wxImage ours(wxString::FromUTF8(scene.ours));
    const wxImage anchor(wxString::FromUTF8(scene.anchor));
    if (ours.GetSize() != wxSize(kFrameWidth, kFrameHeight) || anchor.GetSize() != ours.GetSize())
        state.SkipWithError("a side wrote a picture of another size");
    if (turned) {
        scene.view->FlipPhotoVertical();
        scene.view->RotatePhotoLeft();
    }
}

}  // namespace

BENCHMARK(BM_FullResolutionSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);
