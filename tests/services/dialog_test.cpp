// The dialog stack: how a new dialog treats the open one, closing, the back key and the overlay.
#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/button.hpp"
#include "services/dialog.hpp"
#include "services_world.hpp"

namespace {

using game::Dialog;
using game::DialogController;
using game::DialogShow;
using game::DialogType;
using services_test::ServicesWorld;

// These tests drive the dialog controller through a small menu scene: a dialog is shown, closed or
// answered, and the stack, the events and the overlay are read back. Calls on the controller
// change the stack and the current dialog at once, while a closing dialog's object lives on until
// its hide animation has played. So checks on the stack can follow a call directly, and checks on
// destroyed objects need frames in between. Dialogs that may be gone by then are held as
// ObjectRef, which turns false on destruction, and not as plain pointers.
struct Dialogs : ::testing::Test {
    ServicesWorld game;
    DialogController* controller = nullptr;
    int opened = 0, closed = 0;  // raises of onDialogsOpened and onDialogsClosed

    // The listeners go on before a test shows its first dialog, so the counts start from zero. A
    // failed assertion here keeps the test body from running with a null controller.
    void SetUp() override {
        game.LoadFixture("menu_scene.json");
        game.Frames(1);
        controller = DialogController::instance.get();
        ASSERT_NE(controller, nullptr);
        controller->onDialogsOpened.AddListener([this] { ++opened; });
        controller->onDialogsClosed.AddListener([this] { ++closed; });
    }
    // Returns the dialog it asked for even when the option keeps it from being shown. Such a
    // dialog is removed within the next frames, so take a ref() from the result before running
    // them.
    Dialog* Show(DialogType type, DialogShow option = DialogShow::DONT_SHOW_IF_OTHERS_SHOWING) {
        Dialog* dialog = controller->GetDialog(type);
        controller->ShowDialog(dialog, option);
        return dialog;
    }
    // Reads the image's enabled flag, not whether the object is active. At() throws when the
    // overlay object itself is missing.
    bool Overlay() { return game.At("Dialogs/Overlay").GetComponent<engine::Image>()->enabled; }
    // A snapshot of plain pointers for comparing; the entries are good only until frames run that
    // remove a dialog.
    std::vector<Dialog*> Stack() {
        std::vector<Dialog*> out;
        for (const auto& d : controller->dialogs)
            out.push_back(d.get());
        return out;
    }
    // Long enough for the hide animation and the removal at the end of its frame.
    void AfterHiding() { game.Seconds(0.3); }
};

TEST_F(Dialogs, ANewDialogTreatsTheOpenOneByItsOption) {
    struct Case {
        DialogShow option;
        // What is expected of the first dialog, then whether the second one's object survives.
        bool firstActive, firstShowing, secondKept;
        std::size_t stack;
        // Raises of the two events for both Show calls together, before the clean-up at the end of
        // the case.
        int opened, closed;
    };
    // With STACK the first dialog stays on the stack but inactive, so two entries and two opens.
    // DONT_SHOW_IF_OTHERS_SHOWING drops the second, which leaves one entry and one open.
    // REPLACE_CURRENT also ends with one entry, but after two opens and one close.
    for (const auto& c : {
             Case{DialogShow::STACK, false, false, true, 2, 2, 0},
             Case{DialogShow::DONT_SHOW_IF_OTHERS_SHOWING, true, true, false, 1, 1, 0},
             Case{DialogShow::REPLACE_CURRENT, false, false, true, 1, 2, 1},
             Case{DialogShow::OVER_CURRENT, true, true, true, 2, 2, 0},
         }) {
        SCOPED_TRACE(static_cast<int>(c.option));
        // The clean-up of the case before has raised onDialogsClosed, so both counts must start
        // over here.
        opened = closed = 0;
        const engine::ObjectRef first = Show(DialogType::Pause)->gameObject().ref();
        const engine::ObjectRef second = Show(DialogType::Settings, c.option)->gameObject().ref();
        AfterHiding();
        // A destroyed first dialog and an inactive one both count as not active; testing the
        // reference first avoids reading a dead object.
        EXPECT_EQ(first && first->activeSelf(), c.firstActive);
        EXPECT_EQ(first && first->GetComponent<Dialog>()->isShowing, c.firstShowing);
        EXPECT_EQ(static_cast<bool>(second), c.secondKept);
        EXPECT_EQ(Stack().size(), c.stack);
        auto* top = controller->current.get();
        ASSERT_NE(top, nullptr);
        // When the second was refused its reference is empty, and the first must still be the
        // current one.
        EXPECT_EQ(&top->gameObject(), c.secondKept ? second.get() : first.get());
        EXPECT_TRUE(top->isShowing);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(closed, c.closed);
        EXPECT_TRUE(Overlay());
        // Clear the stack for the next case.
        while (auto* open = controller->current.get()) {
            // Closing one dialog can bring back the one below it, so current is read again on each
            // pass until it is null.
            open->Close();
            AfterHiding();
        }
        EXPECT_FALSE(Overlay());
    }
}

TEST_F(Dialogs, ClosingAStackedDialogBringsBackTheOneBelow) {
    Dialog* first = Show(DialogType::Pause);
    Dialog* second = Show(DialogType::Settings, DialogShow::STACK);
    // No frame runs between this call and the next four checks: the dialog below must be current,
    // active and showing by the time the call returns.
    controller->CloseCurrentDialog();
    EXPECT_FALSE(second->isShowing);
    EXPECT_EQ(controller->current.get(), first);
    EXPECT_TRUE(first->gameObject().activeSelf());
    EXPECT_TRUE(first->isShowing);
    AfterHiding();
    EXPECT_EQ(Stack(), std::vector<Dialog*>{first});
    // Going back to the lower dialog is no close for the listeners; the count moves to 1 when the
    // last dialog goes.
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(Overlay()) << "one dialog is still open";
    controller->CloseCurrentDialog();
    AfterHiding();
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Overlay());
}

TEST_F(Dialogs, OneBackPressClosesEveryDialogOpenOverAnother) {
    const auto first = Show(DialogType::Pause)->gameObject().ref();
    const auto second = Show(DialogType::Settings, DialogShow::OVER_CURRENT)->gameObject().ref();
    game.Frames(1);
    // A single press, down in one frame and up in a later one, has to take both dialogs with it.
    // The close event is still raised once, not once for each dialog.
    game.world().input().QueueBackDown();
    game.Frames(1);
    game.world().input().QueueBackUp();
    AfterHiding();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(Stack().empty());
    EXPECT_FALSE(controller->IsDialogShowing());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Overlay()) << "no dialog is left to dim for";
    // A leftover entry from the closed pair would make the stack larger than one here.
    Show(DialogType::Win);
    EXPECT_EQ(Stack().size(), 1u) << "the stack holds only the new one";
}

// The call with the wrong type must leave the open dialog alone. Both results are visible without
// running a frame.
TEST_F(Dialogs, ClosingByTypeClosesOnlyADialogOfThatType) {
    Show(DialogType::Settings);
    controller->CloseDialog(DialogType::Pause);
    EXPECT_TRUE(controller->IsDialogShowing(DialogType::Settings));
    controller->CloseDialog(DialogType::Settings);
    EXPECT_FALSE(controller->IsDialogShowing());
}

TEST_F(Dialogs, TheOverlayGoesOffWhenASceneLoads) {
    const auto fixtures = ServicesWorld::FixturesDir();
    game.world().scenes().SetBuildList({{"first", fixtures / "first_scene.json"}},
                                       PUFTERIN_DATA_DIR);
    // Without this the load would destroy the dialogs' object along with the old scene, and
    // Overlay() would throw instead of reading the flag.
    game.world().DontDestroyOnLoad(&game.At("Dialogs"));
    Show(DialogType::Pause);
    EXPECT_TRUE(Overlay());
    game.world().scenes().LoadScene("first");
    game.Frames(1);
    EXPECT_FALSE(Overlay());
}

TEST_F(Dialogs, AYesNoDialogCarriesItsTextsAndCallsTheAnswerOfItsButton) {
    std::vector<std::string> answers;
    controller->ShowYesNoDialog(
        "Leave?", "Your balloons will wait.", [&] { answers.push_back("yes"); },
        [&] { answers.push_back("no"); }, DialogShow::DONT_SHOW_IF_OTHERS_SHOWING);
    auto& dialog = game.At("YesNoDialog");
    EXPECT_EQ(game.At("YesNoDialog/Panel/Title").GetComponent<engine::Text>()->text, "Leave?");
    EXPECT_EQ(game.At("YesNoDialog/Panel/Message").GetComponent<engine::Text>()->text,
              "Your balloons will wait.");
    // The press runs the answer and takes the dialog off the stack before it returns. The list
    // holds exactly one entry, so the other button's callback has not run.
    EXPECT_TRUE(dialog.FindChild("Panel/YesButton")->GetComponent<engine::Button>()->Press());
    EXPECT_EQ(answers, std::vector<std::string>{"yes"});
    EXPECT_FALSE(controller->IsDialogShowing());
    AfterHiding();
    EXPECT_EQ(closed, 1);
}

// Each of the three numbers logs one line and raises no open event, so a bad type is reported and
// otherwise ignored.
TEST_F(Dialogs, ATypeWithoutTemplateShowsNothing) {
    controller->ShowDialog(5);
    controller->ShowDialog(99);
    controller->ShowDialog(-1);
    EXPECT_FALSE(controller->IsDialogShowing());
    EXPECT_EQ(game.LogCount("No dialog template"), 3u);
    EXPECT_EQ(opened, 0);
}

TEST_F(Dialogs, ADialogGrowsInAndShrinksAwayByItsTriggers) {
    auto* dialog = Show(DialogType::Ok);
    const auto shown = dialog->gameObject().ref();
    // The animator and the panel are plain references into the dialog's object. They may be used
    // only while it lives, which is why the last check below reads just the ObjectRef.
    auto& animator = *dialog->anim.get();
    auto& panel = *shown->FindChild("Panel");
    EXPECT_EQ(animator.state, "DialogShow") << "the show trigger, taken at once";
    EXPECT_TRUE(animator.triggers.empty());
    // Six frames in, the show is under way; twelve more bring the total to 0.3 s, when the scale
    // must be exactly 1.
    game.Seconds(0.1);
    EXPECT_GT(panel.localScale().x, 0.0f);
    EXPECT_LT(panel.localScale().x, 1.0f) << "growing";
    game.Seconds(0.2);
    EXPECT_EQ(animator.state, "Idle") << "back once the show has played out";
    EXPECT_EQ(panel.localScale().x, 1.0f);

    controller->CloseCurrentDialog();
    EXPECT_FALSE(controller->IsDialogShowing()) << "off the stack at once";
    EXPECT_EQ(animator.state, "DialogHide");
    // Nine frames are half of the 0.3 s allowed for hiding, so the object must still exist, partly
    // shrunk; nine more and it is gone.
    game.Seconds(0.15);
    EXPECT_TRUE(shown) << "the hide animation plays";
    EXPECT_LT(panel.localScale().x, 1.0f) << "shrinking";
    game.Seconds(0.15);
    EXPECT_FALSE(shown);
}

TEST_F(Dialogs, ATriggerThatNoTransitionCanTakeYetWaitsForOne) {
    auto& animator = *Show(DialogType::Ok)->anim.get();
    animator.SetTrigger("hide");  // while it grows in: only Idle goes on to the hide
    EXPECT_EQ(animator.state, "DialogShow");
    // The trigger is kept rather than dropped, and fires without being set again once the state
    // returns to Idle.
    EXPECT_EQ(animator.triggers, std::vector<std::string>{"hide"});
    game.Seconds(0.3);
    EXPECT_EQ(animator.state, "DialogHide") << "taken as soon as the show ended";
    EXPECT_TRUE(animator.triggers.empty());
    animator.SetTrigger("nothing takes this");
    // An unmatched trigger would stay in the list, so it has to be taken out by hand.
    animator.ResetTrigger("nothing takes this");
    EXPECT_TRUE(animator.triggers.empty());
}

}  // namespace
