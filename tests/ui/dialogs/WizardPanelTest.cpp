// The panel wizard: pages in a frame with a toolbar, driven by its buttons.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "DialogsTestSupport.h"
#include "app/common/ProgramEvents.h"
#include "ui/PanelEvtHandler.h"
#include "ui/SkinDocument.h"
#include "ui/Toolbar.h"
#include "ui/WizardPanel.h"
#include "ui/WizardPanelSet.h"
#include "VynTestPaths.h"

namespace {

// Runs a two-page wizard inside a frame and checks page changes, toolbar tools and closing. Button
// events are handed to the frame, the page set reacts, and the recording pages write each call
// into one shared log, so the order across pages can be compared. The frame plays the host: it may
// answer the finish and cancel notices, and it counts close requests without closing. The set is
// released before the frame is destroyed, both in the fixture and in SmallWizard.
class RecordingPage : public WizardPanel
{
public:
    RecordingPage(WizardPanelSet* set, wxWindow* parent, const wxString& name, std::vector<wxString>& log)
        : WizardPanel(set, parent, name), log(log)
    {
    }
    void OnNext() override { log.push_back(GetPageName() + wxT(" next")); }
    void OnBack() override { log.push_back(GetPageName() + wxT(" back")); }
    // Logged before answering, so a page that refuses is still counted as asked.
    bool CanCancel() override { log.push_back(GetPageName() + wxT(" may cancel")); return mayCancel; }
    bool CanFinish() override { log.push_back(GetPageName() + wxT(" may finish")); return mayFinish; }

    bool mayCancel = true;
    bool mayFinish = true;

private:
    // A reference, so the vector must outlive the page; the owners of the log destroy the frame
    // with its pages before their members go.
    std::vector<wxString>& log;
};

// None binds no handler, Handle takes the notice, and Skip passes it on, which the wizard reads as
// a no from the host.
enum class HostReply { None, Handle, Skip };

class WizardPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skin must be in place before Build, as the pages take their colours, titles and
        // tools from it.
        ASSERT_TRUE(GetSkinDocument()->LoadFrom(wxT(VYN_TEST_DATA_DIR "/ui-dialogs/wizard-skin.xml")));
        frame = new wxFrame(nullptr, wxID_ANY, wxT("gift wizard"), wxDefaultPosition, wxSize(600, 400));
        // Without Skip the default handling does not run, so the frame stays open and further
        // requests can be counted.
        frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { ++closeRequests; });
        auto* column = new wxBoxSizer(wxVERTICAL);
        toolbar = new Toolbar(frame, wxID_ANY);
        pageArea = new wxBoxSizer(wxVERTICAL);
        column->Add(toolbar, 0, wxEXPAND);
        column->Add(pageArea, 1, wxEXPAND);
        frame->SetSizer(column);
        frame->Show();
    }
    void TearDown() override
    {
        // The set goes while the frame, sizer and toolbar it was given still exist.
        set.reset();
        frame->Destroy();
        PumpEvents();
        // GetSkinDocument gives a shared object, so the test skin is replaced before later tests
        // use it.
        GetSkinDocument()->Load();
    }

    void Build(bool withToolbar)
    {
        set = std::make_unique<WizardPanelSet>(frame, pageArea, withToolbar ? toolbar : nullptr, wxT("TestWizard"));
        category = new RecordingPage(set.get(), frame, wxT("Category"), log);
        product = new RecordingPage(set.get(), frame, wxT("Product"), log);
        set->AddPanel(category);
        set->AddPanel(product);
        set->ShowPanel(0);
    }

    void Press(int id)
    {
        // GetEventHandler returns the top of the frame's handler chain, so handlers pushed onto
        // the frame see the click; calling the frame directly would pass them by.
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(click);
    }

    void Reply(int eventType, HostReply reply)
    {
        if (reply == HostReply::None)
            return;
        frame->Bind(wxEventTypeTag<wxCommandEvent>(eventType), [reply, this](wxCommandEvent& event) {
            ++hostEvents;
            if (reply == HostReply::Skip)
                event.Skip();
        });
    }

    // How many times a control sits in the toolbar's sizers.
    int InToolbar(wxWindow* control) const
    {
        // Counts instead of answering yes or no, so a tool added twice is noticed.
        int count = 0;
        for (wxSizer* side : {static_cast<wxSizer*>(toolbar->GetLeftSizer()), static_cast<wxSizer*>(toolbar->GetRightSizer())})
            for (wxSizerItem* item : side->GetChildren())
                count += item->GetWindow() == control;
        return count;
    }

    wxFrame* frame = nullptr;
    Toolbar* toolbar = nullptr;
    wxBoxSizer* pageArea = nullptr;
    std::unique_ptr<WizardPanelSet> set;
    RecordingPage* category = nullptr;
    RecordingPage* product = nullptr;
    std::vector<wxString> log;
    int closeRequests = 0;
    int hostEvents = 0;
};

TEST_F(WizardPanelTest, PagesReadTheirLookFromTheWizardsSection)
{
    Build(true);
    EXPECT_EQ(category->GetBackgroundColour(), wxColour(10, 20, 30));
    EXPECT_EQ(category->GetTitleText(), wxT("Choose a category"));
    EXPECT_EQ(category->GetTitleFontName(), wxT("CategoryFont"));
    EXPECT_EQ(category->GetTitleMargin(), 6);
    EXPECT_EQ(category->GetTitleFlags(), wxALIGN_LEFT | wxTOP);
    EXPECT_EQ(product->GetTitleFontName(), wxT("WizardTitleFont")) << "kept when no font is named";
    EXPECT_EQ(category->GetTools().GetCount(), 1u);
    EXPECT_EQ(product->GetTools().GetCount(), 2u);
    EXPECT_EQ(category->GetBestSize(), frame->GetClientSize() / 2);
    EXPECT_EQ(category->GetName(), wxT("panel"));
}

TEST_F(WizardPanelTest, NextAndBackSwapPagesAndTools)
{
    Build(true);
    wxWindow* nextTool = category->GetTools()[0]->control;
    wxWindow* backTool = product->GetTools()[0]->control;
    ASSERT_NE(nextTool, nullptr);
    ASSERT_NE(backTool, nullptr);
    EXPECT_EQ(nextTool->GetId(), PanelEvtHandler::kNextId);
    EXPECT_TRUE(category->IsShown());
    EXPECT_FALSE(product->IsShown());
    EXPECT_EQ(InToolbar(nextTool), 1);
    EXPECT_EQ(InToolbar(backTool), 0);

    // The page's own Next tool, clicked, reaches the wizard through the frame.
    wxCommandEvent click(wxEVT_BUTTON, nextTool->GetId());
    click.SetEventObject(nextTool);
    nextTool->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(set->GetCurrentIndex(), 1);
    EXPECT_FALSE(category->IsShown());
    EXPECT_TRUE(product->IsShown());
    // Leaving a page takes its tool out of the sizer and hides it, but the control is not
    // destroyed.
    EXPECT_EQ(InToolbar(nextTool), 0);
    EXPECT_FALSE(nextTool->IsShown());
    EXPECT_EQ(InToolbar(backTool), 1);

    Press(PanelEvtHandler::kNextId);  // on the last page
    EXPECT_EQ(set->GetCurrentIndex(), 1);
    Press(PanelEvtHandler::kBackId);
    Press(PanelEvtHandler::kBackId);  // on the first page
    EXPECT_EQ(set->GetCurrentIndex(), 0);
    // All four presses are logged, even the two at the ends, where the page is told but the index
    // stays.
    EXPECT_EQ(log, (std::vector<wxString>{wxT("Category next"), wxT("Product next"), wxT("Product back"),
                                         wxT("Category back")}));
    EXPECT_EQ(closeRequests, 0);
}

TEST_F(WizardPanelTest, ShowingTheSamePageAgainDoesNotDoubleItsTools)
{
    Build(true);
    wxWindow* nextTool = category->GetTools()[0]->control;
    // Build has already shown page 0, so showing it again must not add its tool a second time.
    set->ShowPanel(0);
    set->ShowPanel(0);
    EXPECT_EQ(InToolbar(nextTool), 1);
    EXPECT_TRUE(nextTool->IsShown());
    set->ShowPanel(5);
    EXPECT_EQ(set->GetCurrentIndex(), 0) << "an index outside the pages changes nothing";
}

TEST_F(WizardPanelTest, WithoutAToolbarPagesHaveNoTools)
{
    Build(false);
    // With a null toolbar the pages get no tools, yet Next still changes pages.
    EXPECT_TRUE(category->GetTools().IsEmpty());
    EXPECT_TRUE(category->IsShown());
    Press(PanelEvtHandler::kNextId);
    EXPECT_TRUE(product->IsShown());
}

// One whole wizard without a toolbar, whose frame records close requests and answers the
// finish and cancel notices as told.
struct SmallWizard
{
    SmallWizard(HostReply reply, bool pagesAgree)
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("wizard"));
        frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { ++closeRequests; });
        for (auto type : {EVT_GIFT_PRODUCT_A, EVT_GIFT_PRODUCT_B}) {
            if (reply == HostReply::None)
                break;
            frame->Bind(type, [this, reply, type](wxCommandEvent& event) {
                // One letter per notice, A for finish and B for cancel, so the string gives kind,
                // count and order.
                hostEvents.push_back(type == EVT_GIFT_PRODUCT_A ? 'A' : 'B');
                if (reply == HostReply::Skip)
                    event.Skip();
            });
        }
        auto* area = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(area);
        set = std::make_unique<WizardPanelSet>(frame, area, nullptr, wxT("TestWizard"));
        first = new RecordingPage(set.get(), frame, wxT("Category"), log);
        second = new RecordingPage(set.get(), frame, wxT("Product"), log);
        // Only the first page can refuse, as the second keeps its default of true; a refusal
        // therefore ends the round after one page.
        first->mayCancel = first->mayFinish = pagesAgree;
        set->AddPanel(first);
        set->AddPanel(second);
        set->ShowPanel(0);
    }
    // The frame's handlers capture this, so the frame is destroyed and events are pumped while the
    // members still exist.
    ~SmallWizard()
    {
        set.reset();
        frame->Destroy();
        PumpEvents();
    }
    void Press(int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(click);
    }

    wxFrame* frame = nullptr;
    std::unique_ptr<WizardPanelSet> set;
    RecordingPage* first = nullptr;
    RecordingPage* second = nullptr;
    std::vector<wxString> log;
    std::string hostEvents;
    int closeRequests = 0;
};

TEST(WizardPanelSetClosing, FinishAndCancelCloseOnlyWhenPagesAndHostAgree)
{
    struct Case
    {
        int button;
        bool pagesAgree;
        HostReply reply;
        int closes;
        const char* hostEvents;
        size_t pagesAsked;
    };
    // Pages are asked first and the host after them: a refusing first page gives one log entry, no
    // letter and no close. When both pages agree, a handled notice closes the frame. A missing
    // handler closes it too, while a handler that skips keeps it open, so these two cases must
    // stay distinct in the wizard.
    const Case cases[] = {
        {PanelEvtHandler::kFinishId, true, HostReply::None, 1, "", 2},
        {PanelEvtHandler::kFinishId, true, HostReply::Handle, 1, "A", 2},
        {PanelEvtHandler::kFinishId, true, HostReply::Skip, 0, "A", 2},
        {PanelEvtHandler::kFinishId, false, HostReply::Handle, 0, "", 1},
        {PanelEvtHandler::kCancelId, true, HostReply::None, 1, "", 2},
        {PanelEvtHandler::kCancelId, true, HostReply::Handle, 1, "B", 2},
        {PanelEvtHandler::kCancelId, true, HostReply::Skip, 0, "B", 2},
        {PanelEvtHandler::kCancelId, false, HostReply::Handle, 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << ", pages agree " << c.pagesAgree
                                        << ", reply " << static_cast<int>(c.reply));
        SmallWizard wizard(c.reply, c.pagesAgree);
        wizard.Press(c.button);
        EXPECT_EQ(wizard.closeRequests, c.closes);
        EXPECT_EQ(wizard.hostEvents, c.hostEvents);
        EXPECT_EQ(wizard.log.size(), c.pagesAsked) << "pages are asked in order until one refuses";
    }
}

TEST(WizardPanelSetClosing, CancelWithoutClosingOnlyAnswers)
{
    SmallWizard agreeing(HostReply::Handle, true);
    // With false, Cancel still asks the pages and the host but requests no close, and returns
    // their joint answer.
    EXPECT_TRUE(agreeing.set->Cancel(false));
    EXPECT_EQ(agreeing.closeRequests, 0);
    SmallWizard refusing(HostReply::Handle, false);
    EXPECT_FALSE(refusing.set->Cancel(false));
    // Here both pages agree, and the host's Skip alone turns the answer to false.
    SmallWizard keeping(HostReply::Skip, true);
    EXPECT_FALSE(keeping.set->Cancel(false));
}

}  // namespace
