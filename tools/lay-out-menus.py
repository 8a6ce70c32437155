#!/usr/bin/env python3
"""Lays out the start-up scenes, the main menu, About and the loading screen in scene-data/.

Run it after changing the layout here; it keeps the objects that other parts of the game placed in
those scenes (toasts, dialogs, daily rewards) and replaces only its own."""
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from scene_parts import button, camera, find, image, obj, popup_animator, rect, text  # noqa: E402

SCENES = pathlib.Path(__file__).parent.parent / "scene-data" / "scenes"
OWN = {"Main Camera", "Canvas"}
# Words on a popup's pale body (titles sit on its blue ribbon and stay white).
INK = (0.15, 0.24, 0.45, 1)


def load(name):
    path = SCENES / f"{name}.json"
    return json.loads(path.read_text()) if path.exists() else {"objects": []}


def save(name, scene, comment, includes=()):
    scene["comment"] = comment
    inc = list(dict.fromkeys(list(scene.get("include", [])) + list(includes)))
    if inc:
        scene["include"] = inc
    ordered = {k: scene[k] for k in ("comment", "include", "templates", "objects") if k in scene}
    (SCENES / f"{name}.json").write_text(json.dumps(ordered, indent=1) + "\n")


def keep_others(scene, mine):
    others = [o for o in scene.get("objects", []) if o["name"] not in OWN and o["name"] not in {m["name"] for m in mine}]
    scene["objects"] = mine + others


def progress_bar(y):
    return obj("ProgressBack", [image("progress_bar_back", raycastTarget=False), rect(800, 60)], [
        obj("ProgressBar", [image("progress_bar_fill", fillAmount=0, filled=True, raycastTarget=False), rect(800, 60)])],
        position=[0, y, 0])


def logo(y):
    return [obj("Logo", [image("title_logo", raycastTarget=False), rect(900, 360)], position=[0, y, 0]),
            obj("Name", text("Pufterin", 150, (1, 0.93, 0.35, 1), w=1000, h=200), position=[0, y - 270, 0])]


def start_scene(name, component, comment, y=-560):
    scene = load(name)
    canvas = obj("Canvas", [{"type": "Canvas"}], [
        obj("Background", [image("background_menu"), rect(1080, 1920)])] + logo(420) + [
        progress_bar(y),
        obj("Hint", text("Loading balloons...", 56, INK, w=900), position=[0, y - 90, 0])])
    keep_others(scene, [camera(), canvas, obj(component, [{"type": component}])])
    save(name, scene, comment, ["../templates/toast.json"])
    if not any(o["name"] == "ToastPlace" for o in scene["objects"]):
        scene["objects"].append(obj("ToastPlace", [{"type": "TemplateInstance", "source": "#toastTemplate"}]))
        save(name, scene, comment)


def star_slots():
    slots = []
    for i in range(1, 6):
        x = (i - 3) * 135
        slots.append(obj(f"StarBG{i}", [image("icon_star_empty"), rect(120, 120),
                                        {"type": "Button", "onClick": [f"Rate.RateClicked {i}"]}],
                         [obj(f"Star{i}", [image("icon_star", enabled=False, raycastTarget=False), rect(120, 120)])],
                         position=[x, 0, 0]))
    return slots


def main_scene():
    scene = load("MainScene")
    sound_state = {"type": "SoundButtonState", "onSprite": "icon_sound_on", "offSprite": "icon_sound_off"}
    panel = obj("MainMenuPanel", [{"type": "Menu"}, rect(1080, 1920), {
        "type": "Animator", "states": ["Arrive", "Depart"], "parameters": {"IsOpen": False},
        "clips": {"Arrive": {"duration": 0.45, "tracks": [
            {"path": "Buttons", "property": "scale", "keys": [[0, 0.6], [0.6, 1.06], [1, 1]]}]},
            "Depart": {"duration": 0.2, "tracks": [
                {"path": "Buttons", "property": "scale", "keys": [[0, 1], [1, 0.6]]}]}},
        "transitions": [{"parameter": "IsOpen", "value": True, "state": "Arrive"},
                        {"parameter": "IsOpen", "value": False, "state": "Depart"}]}], [
        obj("Buttons", None, [
            obj("BestScore", [image("panel_score", raycastTarget=False), rect(360, 120),
                              {"type": "BestScoreLabel", "label": "#bestScoreLabel"}],
                [obj("Label", text("", 56, w=230, h=100), position=[48, 2, 0], id="bestScoreLabel")],
                position=[0, 90, 0]),
            button("PlayButton", "button_green", "icon_play", "Play", ["MenuManager.PlayButtonPressed"], 0, -120, 560, 190),
            button("RateButton", "button_orange", "icon_star", "Rate us", ["MenuManager.RateButtonClicked"], 0, -360, 460, 140),
            obj("SettingsButton", [image("button_round_blue"), rect(170, 170),
                                   {"type": "Button", "onClick": ["MenuManager.PlayButtonClickSound", "MainMenu.OpenSettingUI"]}],
                [obj("Icon", [image("icon_settings", raycastTarget=False), rect(110, 110)], position=[0, 6, 0])], position=[-260, -600, 0]),
            obj("SoundButton", [image("button_round_green"), rect(170, 170),
                                {"type": "Button", "onClick": ["MenuManager.ToggleSound", "MenuManager.PlayButtonClickSound"]}],
                [obj("Icon", [image("icon_sound_on", raycastTarget=False), rect(110, 110), sound_state], position=[0, 6, 0])],
                position=[0, -600, 0], id="soundButton"),
            obj("AboutButton", [image("button_round_blue"), rect(170, 170),
                                {"type": "Button", "onClick": ["MenuManager.PlayButtonClickSound", "MenuManager.AboutButtonPressed"]}],
                [obj("Icon", [image("icon_info", raycastTarget=False), rect(110, 110)], position=[0, 6, 0])], position=[260, -600, 0]),
        ]),
        obj("CrossPromotionButtonPlace", [{"type": "TemplateInstance", "source": "#crossPromoButton",
                                           "parent": "#mainMenuPanel"}])], id="mainMenuPanel")
    # The settings card: one row per setting, the word on the left and its round button on the right.
    def setting_row(name, label, y, sprite, icon, ops, extra=None):
        return [obj(f"{name}Label", text(label, 64, INK, w=360), position=[-150, y, 0]),
                obj(name, [image(sprite), rect(170, 170), {"type": "Button", "onClick": ops}],
                    [obj("Icon", [image(icon, raycastTarget=False), rect(110, 110)] + (extra or []), position=[0, 6, 0])],
                    position=[200, y, 0])]
    settings = obj("SettingsPanel", [{"type": "Menu"}, popup_animator(1.2), rect(1080, 1920)], [
        obj("Dim", [image("dim", [0, 0, 0, 0]), rect(1100, 1940)]),
        obj("Panel", [image("popup_panel"), rect(820, 1000)], [
            obj("Title", text("Settings", 78), position=[0, 418, 0])] +
            setting_row("SoundSwitch", "Sound", 200, "button_round_green", "icon_sound_on",
                        ["MenuManager.ToggleSound", "MenuManager.PlayButtonClickSound"], [sound_state]) +
            setting_row("RateSwitch", "Rate us", 10, "button_round_blue", "icon_star",
                        ["MenuManager.PlayButtonClickSound", "MenuManager.RateButtonClicked"]) +
            setting_row("AboutSwitch", "About", -180, "button_round_blue", "icon_info",
                        ["MenuManager.PlayButtonClickSound", "MenuManager.AboutButtonPressed"]) + [
            button("CloseButton", "button_blue", None, "Done", ["SettingUI.CloseSettingUI"], 0, -350, 420, 140)],
            scale=[0.2, 0.2, 1])],
        id="settingsPanel")
    rate = obj("PopUpRate", [{"type": "Menu"}, popup_animator(1.2, "AnimationHolder", ["Open"]), rect(1080, 1920),
                             {"type": "Rate", "rateUrlAndroid": "https://play.google.com/store/apps/details?id=com.velmoran.pufterin"}], [
        obj("Dim", [image("dim", [0, 0, 0, 0]), rect(1100, 1940)]),
        obj("AnimationHolder", None, [obj("Body", [image("popup_panel"), rect(820, 1000)], [
            obj("ContentHolder", None, [
                obj("Title", text("Enjoying it?", 78), position=[0, 418, 0]),
                obj("Question", text("Give Pufterin a few stars!", 56, INK, w=700, h=200), position=[0, 200, 0]),
                obj("StarsHolder", None, star_slots(), position=[0, 20, 0]),
                button("NoThanksButton", "button_blue", None, "No thanks", ["Rate.NoThanks"], 0, -300, 460, 140)])])],
            scale=[0.2, 0.2, 1])], id="ratePopup")
    interstitial = obj("PopUpInterstitial", [{"type": "Menu"}, popup_animator(1.2, "AnimationHolder"), rect(1080, 1920)], [
        obj("Dim", [image("dim", [0, 0, 0, 0]), rect(1100, 1940)])], id="interstitialPopup",
        comment="The cross-promotion's start and exit pictures; its content comes from a template.")
    interstitial_content = obj("InterstitialContentPlace", [{"type": "TemplateInstance",
                                                             "source": "#crossPromoInterstitialContent",
                                                             "parent": "#interstitialPopup"}],
                               comment="Before the popup, so that its animator finds the content when it wakes.")
    offer_wall = obj("OfferWallPlace", [{"type": "TemplateInstance", "source": "#crossPromoOfferWall",
                                         "parent": "#popUps"}])
    loading = obj("LoadingHolder", [rect(1080, 1920), {"type": "CanvasGroup", "blocksRaycasts": False}], [
        obj("LoadingScreen", [{"type": "Animator", "states": ["LoadingArriving"], "clips": {"LoadingArriving": {
            "duration": 0.5, "tracks": [{"path": "", "property": "position.y", "keys": [[0, 1920], [0.8, -30], [1, 0]]}]}}}], [
            obj("Back", [image("background_menu"), rect(1080, 1920)]),
            obj("Label", text("Loading...", 90), position=[0, 0, 0])], position=[0, 1920, 0])], id="loadingHolder")
    canvas = obj("Canvas", [{"type": "Canvas"}, {"type": "MenuManager", "currentMenu": "#mainMenuPanel",
                                                  "disabledObjects": ["#ratePopup", "#settingsPanel", "#interstitialPopup"],
                                                  "soundButton": "#soundButton", "loadingHolder": "#loadingHolder"},
                                {"type": "MainMenu"}, {"type": "SettingUI", "UIParent": "#settingsPanel"}], [
        obj("Background", [image("background_menu"), rect(1080, 1920)])] + logo(560) + [
        panel, settings, obj("PopUps", None, [rate, interstitial_content, interstitial, offer_wall], id="popUps"),
        loading])
    keep_others(scene, [camera(), canvas])
    save("MainScene", scene, "The main menu: play, rate, settings with the sound switch, About; the rate prompt "
                             "and the cross-promotion popups.", ["../templates/crosspromo.json"])


def about_scene():
    scene = load("About")
    # The About screen has no menu manager: its buttons click through its own animation events.
    canvas = obj("Canvas", [{"type": "Canvas"}, {"type": "ButtonAbout"}, {"type": "AnimEvents"}], [
        obj("Background", [image("background_menu"), rect(1080, 1920)]),
        obj("Panel", [image("popup_panel"), rect(820, 1100)], [
            obj("Title", text("About", 78), position=[0, 468, 0]),
            # Below the ribbon, above the buttons.
            obj("Body", text("Pop the balloons before the time runs out!\n\nCatch the falling toys for 3 points, "
                             "watch the clocks, and pop a bomb: it blasts every balloon near it, a point for each.\n\n"
                             "Made with love by Velmoran.", 50, INK, w=700, h=560),
                position=[0, 20, 0]),
            obj("SoundButton", [image("button_round_green"), rect(170, 170),
                                {"type": "Button", "onClick": ["ButtonAbout.ToggleSound"]}],
                [obj("Icon", [image("icon_sound_on", raycastTarget=False), rect(110, 110),
                              {"type": "SoundButtonState", "onSprite": "icon_sound_on", "offSprite": "icon_sound_off"}],
                     position=[0, 6, 0])], position=[-200, -380, 0]),
            button("BackButton", "button_blue", "icon_home", "Back", ["ButtonAbout.AboutButtonPressed"], 120, -380, 360, 140, click="AnimEvents.PlayButtonClickSound true")])])
    keep_others(scene, [camera(), canvas])
    save("About", scene, "The About screen: a few words about the game, the sound switch and the way back.")


def loading_scene():
    scene = load("Loading")
    canvas = obj("Canvas", [{"type": "Canvas"}], [
        obj("Background", [image("background_menu"), rect(1080, 1920)]),
        obj("Label", text("Loading...", 90), position=[0, 0, 0])])
    keep_others(scene, [camera(), canvas])
    save("Loading", scene, "A plain loading screen.", ["../templates/toast.json"])
    if not any(o["name"] == "ToastPlace" for o in scene["objects"]):
        scene["objects"].append(obj("ToastPlace", [{"type": "TemplateInstance", "source": "#toastTemplate"}]))
        save("Loading", scene, "A plain loading screen.")


if __name__ == "__main__":
    start_scene("Intro", "StartInterstitialIntro", "The first scene: fills its bar while the splash is read (a tap fills it at once), then shows the splash.")
    start_scene("Splash", "SplashScene", "The splash: counts this start of the app, fills its bar, loads the main menu.")
    main_scene()
    about_scene()
    loading_scene()
