// The longest time the running program's event loop is kept from running while a person imports 200
// photos, opens a 4000 x 3000 photo and turns it, starts a slide show and sends an e-mail through a slow
// server. The
// figures are printed; the aim is no stall over 100 ms outside a modal progress window.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include "app/AppController.h"
#include "app/VynFrame.h"
#include "app/common/NetworkUtils.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "movie/MovieMaker.h"
#include "movie/MovieMakerThumbnailStrip.h"
#include "sharing/email/EmailPhotoWizard.h"
#include "sharing/email/MailSenders.h"
#include "sharing/email/EmailWizardPages.h"
#include "tests/app/frame/FrameTestSupport.h"
#include "tests/peers/LoopbackSmtpServer.h"
#include "bench/stall/StallSampler.h"
#include "tests/support/GuiStallMeter.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "views/PhotoEnvelope.h"
#include "views/ThumbnailControl.h"

using frametest::Frame;

namespace {

StallSampler* sampler = nullptr;

void Report(const char* what, const GuiStallMeter& meter)
{
    std::printf("longest stall %-36s %8.1f ms (%d turns in %.0f ms)\n", what, meter.LongestStall(), meter.Turns(),
                meter.Span());
    std::fflush(stdout);
    if (sampler)
        sampler->Print(what, 24);
}

void ImportFolder(const std::string& folder)
{
    ASSERT_TRUE(frametest::ImportPhotoFolder(folder));
}

void CloseOthers()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (window != Frame())
            window->Close(true);
    frametest::Pump(10);
}

// VYN_PAINT_LOG=1: the meter's turns, and every paint and size event with its window and area, in
// milliseconds, while photos are imported: what a long turn painted.
std::chrono::steady_clock::time_point logStart = std::chrono::steady_clock::now();
bool logging = false;

double LogTime()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - logStart).count();
}

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Beside the turns' wall time, the GUI thread's own processor time in them: on a loaded machine a turn's
// wall time holds the waits for a core as well, its processor time only the work done.
class LoggingMeter : public GuiStallMeter
{
public:
    void BeginCpu()
    {
        cpuAtBegin = cpuAtLastTurn = ThreadCpuMs();
        longestCpu = 0;
    }
    void Notify() override
    {
        if (logging)
            std::printf("%8.1f turn\n", LogTime());
        const double cpu = ThreadCpuMs();
        longestCpu = std::max(longestCpu, cpu - cpuAtLastTurn);
        cpuAtLastTurn = cpu;
        GuiStallMeter::Notify();
    }
    void PrintCpu(const char* what) const
    {
        std::printf("GUI thread processor time %-24s longest turn %6.1f ms, all %7.1f ms\n", what, longestCpu,
                    cpuAtLastTurn - cpuAtBegin);
    }

private:
    double cpuAtBegin = 0;
    double cpuAtLastTurn = 0;
    double longestCpu = 0;
};

class PaintAndSizeLog : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if ((type != wxEVT_PAINT && type != wxEVT_SIZE) || !window)
            return Event_Skip;
        const wxRect area = type == wxEVT_PAINT ? window->GetUpdateRegion().GetBox() : wxRect(window->GetSize());
        // A paint's region is often a few rectangles far apart: its pixels tell what the box does not.
        long pixels = 0;
        for (wxRegionIterator part(window->GetUpdateRegion()); type == wxEVT_PAINT && part; ++part)
            pixels += static_cast<long>(part.GetW()) * part.GetH();
        std::printf("%8.1f %s %s %s %d,%d %dx%d %ld px\n", LogTime(), type == wxEVT_PAINT ? "paint" : "size",
                    wxString(window->GetClassInfo()->GetClassName()).utf8_str().data(),
                    window->GetName().utf8_str().data(), area.x, area.y, area.width, area.height, pixels);
        return Event_Skip;
    }
};

class GuiStallProbe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = AppController::Get();
        ASSERT_TRUE(PumpUntil([&] { return !controller->IsImportRunning(); }, "the first-run import to end"));
        Frame()->SelectModeTool(VynFrame::ID_LIBRARY_TOOL);
        controller->SetMode(1);
        frametest::Pump(10);
        page = dynamic_cast<PhotoEnvelope*>(Frame()->GetPhotoPage());
        ASSERT_NE(page, nullptr);
        // VYN_STALL_STACKS=<ms> samples turns longer than that (60 ms when no number is given).
        if (const char* stacks = std::getenv("VYN_STALL_STACKS")) {
            const int after = std::atoi(stacks);
            sampling = std::make_unique<StallSampler>(meter, std::chrono::milliseconds(after > 0 ? after : 60));
            sampler = sampling.get();
        }
    }
    void TearDown() override
    {
        sampler = nullptr;
        sampling.reset();
    }

    AppController* controller = nullptr;
    PhotoEnvelope* page = nullptr;
    frametest::ModalRecorder boxes;
    LoggingMeter meter;
    std::unique_ptr<StallSampler> sampling;
};

}  // namespace

// Each run is a first start: pass --gtest_filter=*Import* to run the import alone.
TEST_F(GuiStallProbe, ImportingManyPhotos)
{
    PaintAndSizeLog log;
    const std::string many = frametest::Home() + "/probe200";
    for (int d = 0; d < 10; ++d) {
        const std::string sub = many + "/f" + std::to_string(d);
        wxFileName::Mkdir(wxString::FromUTF8(sub), 0700, wxPATH_MKDIR_FULL);
        for (int i = 0; i < 20; ++i)
            WriteJpeg(wxString::FromUTF8(sub + "/p" + std::to_string(i) + ".jpg"), 640, 480, d * 20 + i + 1);
    }
    page->ShowView(6101);
    frametest::Pump(10);
    if ((logging = std::getenv("VYN_PAINT_LOG") != nullptr)) {
        wxEvtHandler::AddFilter(&log);
        std::printf("begin\n");
    }
    meter.Begin();
    meter.BeginCpu();
    ImportFolder(many);
    const double untilImported = meter.LongestStall();
    const int turnsUntilImported = meter.Turns();
    // And on until the grid shows every cell it has room for with its picture.
    ThumbnailControl* grid = page->GetThumbnailView();
    ContentItemList* shown = page->GetShownList();
    ASSERT_TRUE(grid && shown);
    ASSERT_TRUE(PumpUntil([&] { return shown->CountThumbnails() >= 200 && !grid->HasCellsLeftToCompose(); },
                          "the thumbnails to be shown"));
    frametest::Pump(20);
    meter.End();
    frametest::Screenshot("probe-imported-200");
    if (logging) {
        std::printf("end\n");
        logging = false;
        wxEvtHandler::RemoveFilter(&log);
    }
    std::printf("longest stall %-36s %8.1f ms (%d turns)\n", "importing 200 photos, until entered", untilImported,
                turnsUntilImported);
    Report("importing 200 photos, until shown", meter);
    meter.PrintCpu("importing 200 photos");
}

TEST_F(GuiStallProbe, OpenSlideShowRenderAndSlowMail)
{
    const std::string big = frametest::Home() + "/probebig";
    wxFileName::Mkdir(wxString::FromUTF8(big), 0700, wxPATH_MKDIR_FULL);
    WriteJpeg(wxString::FromUTF8(big + "/big.jpg"), 4000, 3000, 7);
    ImportFolder(big);
    controller->SelectNodeItem(controller->GetDatabaseNode());
    ContentItemList* shown = nullptr;
    long bigIndex = -1;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (!(shown = page->GetShownList()))
                return false;
            for (size_t i = 0; i < shown->GetCount(); ++i)
                if (shown->GetItem(static_cast<long>(i))->path.EndsWith(wxT("big.jpg")))
                    bigIndex = static_cast<long>(i);
            return bigIndex >= 0;
        },
        "the library to list the big photo"));
    shown->SetCurrentIndex(bigIndex);
    auto* bigPhoto = static_cast<CIPhoto*>(shown->GetItem(bigIndex));
    meter.Begin();
    page->ShowView(6100);
    ASSERT_TRUE(PumpUntil([&] { return bigPhoto->fullImage != nullptr; }, "the photo to be shown whole"));
    frametest::Pump(20);
    meter.End();
    Report("opening a 4000 x 3000 photo", meter);

    // The photo turned in the single view, from the click until the view shows the turned photo.
    const int wide = bigPhoto->width;
    meter.Begin();
    wxCommandEvent turn(wxEVT_BUTTON, 6103);
    turn.SetEventObject(page);
    page->GetEventHandler()->ProcessEvent(turn);
    ASSERT_TRUE(PumpUntil([&] { return bigPhoto->height == wide && bigPhoto->fullImage != nullptr; },
                          "the turned photo to be shown"));
    frametest::Pump(20);
    meter.End();
    Report("turning it in the single view", meter);
    page->ShowView(6101);
    frametest::Pump(10);

    meter.Begin();
    wxCommandEvent slides(wxEVT_MENU, 6114);
    slides.SetEventObject(Frame());
    Frame()->GetEventHandler()->ProcessEvent(slides);
    ASSERT_TRUE(PumpUntil([] { return wxWindow::FindWindowByName(wxT("SlideShow")) != nullptr; }, "the slide show"));
    frametest::Pump(40);
    meter.End();
    Report("starting a slide show", meter);
    CloseOthers();

    // A movie of ten big photos: from the click on save until the worker writes it.
    auto* maker = new MovieMaker(Frame()->GetVideoPage());
    maker->Show();
    frametest::Pump(10);
    {
        MessageBoxRecorder named(wxID_OK);
        wxCommandEvent create(wxEVT_BUTTON, wxID_NEW);
        maker->GetEventHandler()->ProcessEvent(create);
    }
    ASSERT_NE(maker->GetProject(), nullptr);
    ContentItemList photos(nullptr);
    for (int i = 0; i < 10; ++i)
        photos.AddUnique(new CIPhoto(wxString::FromUTF8(big + "/big.jpg")), false);
    MovieMakerThumbnailStrip* strip = maker->GetStrip();
    ASSERT_TRUE(strip->DropMedia(&photos, strip->CalcScrolledPosition(wxPoint(20, 40))));
    frametest::Pump(10);
    meter.Begin();
    ASSERT_TRUE(maker->SaveMovieTo(wxString::FromUTF8(frametest::Home() + "/probe-movie.avi")));
    const int renderTurns = meter.Turns();
    PumpUntil([&] { return meter.Turns() >= renderTurns + 100 || !maker->IsRenderingMovie(); }, "the render to run");
    meter.End();
    Report("starting a movie render", meter);
    maker->CancelMovieRender();
    ASSERT_TRUE(PumpUntil([&] { return !maker->IsRenderingMovie(); }, "the render to stop"));
    maker->Close(true);
    CloseOthers();

    // The server holds its greeting until the event loop has turned 100 times meanwhile.
    LoopbackSmtpServer server(LoopbackSmtpServer::Security::StartTls);
    server.HoldGreeting(true);
    NetworkSettings settings = GetNetworkSettings();
    settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
    SetNetworkSettings(settings);
    wxConfigBase* config = wxConfigBase::Get();
    config->Write(wxT("/EmailProviders/Loopback/SMTP"), wxT("127.0.0.1"));
    config->Write(wxT("/EmailProviders/Loopback/port"), static_cast<long>(server.Port()));
    config->Write(wxT("/EmailProviders/Loopback/login"), wxT("ann@example.com"));
    config->Write(wxT("/EmailPreferences/EmailDefaultsSet"), true);
    config->Write(wxT("/EmailPreferences/IsWebmail"), true);
    config->Write(wxT("/EmailPreferences/WebmailProvider"), wxT("Loopback"));
    ContentItemList one(nullptr);
    one.AddUnique(shown->GetItem(0)->Clone(), true);
    EmailPhotoWizard* wizard = EmailPhotoWizard::Open(Frame(), &one);
    ASSERT_NE(wizard, nullptr);
    frametest::Pump(5);
    wizard->SetPage(EmailPhotoWizard::ComposePage);
    ComoposeEmailPanel* compose = wizard->GetComposePanel();
    compose->GetRecipientField()->SetValue(wxT("bob@example.org"));
    const size_t before = boxes.boxes.size();
    meter.Begin();
    wxCommandEvent send(wxEVT_BUTTON, 10034);
    send.SetEventObject(compose);
    compose->GetEventHandler()->ProcessEvent(send);
    ASSERT_TRUE(PumpUntil([&] { return server.WaitingSessions() == 1; }, "the send to reach the server"));
    const int turns = meter.Turns();
    ASSERT_TRUE(PumpUntil([&] { return meter.Turns() >= turns + 100; }, "the loop to turn while the server waits"));
    server.HoldGreeting(false);
    ASSERT_TRUE(PumpUntil([&] { return boxes.boxes.size() > before; }, "the send's result"));
    meter.End();
    Report("sending mail through a slow server", meter);
    EXPECT_EQ(server.Messages().size(), 1u);
    CloseOthers();

    // For comparison, the send as it was made before it had a worker: on the GUI thread, through a server
    // that answers a second after the client has come.
    LoopbackSmtpServer slow(LoopbackSmtpServer::Security::StartTls);
    slow.HoldGreeting(true);
    std::thread answerLater([&] {
        while (slow.WaitingSessions() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        slow.HoldGreeting(false);
    });
    MailProvider provider;
    provider.server = wxT("127.0.0.1");
    provider.port = slow.Port();
    provider.login = wxT("ann@example.com");
    meter.Begin();
    wxString error;
    EXPECT_TRUE(SendWithSmtp(wxT("bob@example.org"), wxString(), {}, wxString(), provider, &error)) << error;
    meter.End();
    answerLater.join();
    Report("the same send on the GUI thread", meter);
}
