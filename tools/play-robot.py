#!/usr/bin/env python3
"""Writes a headless-runner script of random but plausible play, the same one for the same seed.

    tools/play-robot.py --seed 7 --seconds 90 > play.txt
    pufterin --headless --prefs scratch.db --script play.txt

The robot can't see the game, so it only does what is valid whatever state the game is in: it
keeps its own idea of the scene it is in, and it changes scene only through moves that land in
one known scene. Two presses of the back key within three seconds quit the app, and one in the
main menu quits it too, so the robot keeps its presses apart and never presses back in the menu.
"""

import argparse
import random
import sys

SCREEN_W, SCREEN_H = 1080, 1920
DT = 1.0 / 60.0
MENU_WAIT = 14.0  # intro and splash until the main menu is up
DUMP_EVERY = 30.0
BACK_GAP = 3.5  # more than the "press again to exit" window
POPUP_OPEN = 1.5

MENU = "Canvas/MainMenuPanel/Buttons/"
PAUSE = "Canvas/PopUpPause/Panel/"
OVER = "Canvas/PopUpGameOver/Panel/"
# The balloon itself, not its Body: a split balloon stays as "Baloon" with its inner balloons
# once its Body is gone, and a path takes the first match at each step.
BALLOON = "Canvas/GamePanel/baloonsHolder/Baloon"
# Screen rectangles (x0, y0, x1, y1) of the pause button and of the game-over popup's home button.
KEEP_OFF = [(440, 0, 640, 200), (530, 1160, 910, 1360)]
ABOUT = "Canvas/Panel/"
WALL = "Canvas/PopUps/PopUpCrossPromotionOfferWall/AnimationHolder/Body/ContentHolder/"
WALL_ITEMS = 4
# The start picture of the cross-promotion covers the menu when the feed has one; its buttons
# take no touch under it, so the robot closes it first (a click on a closed one does nothing).
START_PICTURE_CLOSE = "Canvas/PopUps/PopUpInterstitial/AnimationHolder/Body/ContentHolder/CloseButton"


class Robot:
    def __init__(self, seed, seconds):
        self.rng = random.Random(seed)
        self.total = seconds
        self.lines = [f"# play robot, seed {seed}, {seconds:g} s of game time"]
        self.t = 0.0
        self.next_dump = DUMP_EVERY
        self.last_back = -100.0
        self.scene = "menu"
        # Unpaused play since the Level (re)started; balloons are surely there from 2 s on,
        # and the countdown surely still runs until 25 s even with a few lost seconds.
        self.play = 0.0

    # Output.
    def say(self, line):
        self.lines.append(line)

    def passed(self, seconds, playing):
        self.t += seconds
        if playing:
            self.play += seconds
        while self.t >= self.next_dump:
            self.say("dump")
            self.next_dump += DUMP_EVERY

    def wait(self, seconds, playing=False):
        # A long wait is cut at each dump's time, so that dumps come every half minute.
        seconds = round(seconds, 3)
        while seconds > 0:
            part = min(seconds, max(DT, round(self.next_dump - self.t, 3)))
            self.say(f"seconds {part:g}")
            self.passed(part, playing)
            seconds = round(seconds - part, 3)

    def frames(self, count, playing=False):
        self.say(f"frames {count}")
        self.passed(count * DT, playing)

    def back(self):
        self.say("back")
        self.last_back = self.t
        self.frames(2)

    def can_back(self):
        return self.t - self.last_back > BACK_GAP

    def point(self):
        # Anywhere but the pause button and the game-over popup's home button: a finger there
        # would change the scene behind the robot's back.
        while True:
            x, y = self.rng.randrange(SCREEN_W), self.rng.randrange(SCREEN_H)
            if not any(x0 <= x <= x1 and y0 <= y <= y1 for x0, y0, x1, y1 in KEEP_OFF):
                return x, y

    # The main menu.
    def close_start_picture(self):
        self.say(f"click {START_PICTURE_CLOSE}")
        self.wait(POPUP_OPEN)

    def menu_move(self):
        move = self.rng.choices(
            ["play", "settings", "sound", "about", "rate", "offer-wall", "idle"],
            [6, 1, 1, 1, 0.5, 1, 1])[0]
        if move == "play":
            self.say(f"click {MENU}PlayButton")
            self.frames(2)
            self.scene = "level"
            self.play = 0.0
        elif move == "settings":
            self.say(f"click {MENU}SettingsButton")
            self.wait(self.rng.uniform(0.5, 2))
            if self.rng.random() < 0.5:
                self.say("click Canvas/SettingsPanel/Panel/SoundSwitch")
                self.wait(0.5)
            self.say("click Canvas/SettingsPanel/Panel/CloseButton")
            self.wait(0.5)
        elif move == "sound":
            self.say(f"click {MENU}SoundButton")
            self.wait(self.rng.uniform(0.2, 1))
        elif move == "about":
            self.say(f"click {MENU}AboutButton")
            self.frames(2)
            self.wait(self.rng.uniform(0.5, 3))
            if self.rng.random() < 0.4:
                self.say(f"click {ABOUT}SoundButton")
                self.wait(0.5)
            self.say(f"click {ABOUT}BackButton")
            self.frames(2)
            self.wait(0.5)
            self.close_start_picture()
        elif move == "rate":
            self.say(f"click {MENU}RateButton")
            self.wait(0.5)
        elif move == "offer-wall":
            # The rotating button opens the wall; an item opens its app's store page.
            self.say("click Canvas/MainMenuPanel/CrossPromotionButton")
            self.wait(POPUP_OPEN)
            if self.rng.random() < 0.5:
                item = self.rng.randint(1, WALL_ITEMS)
                self.say(f"click {WALL}ContentBg/ScrollView/Item{item}")
                self.wait(0.3)
            self.say(f"click {WALL}CloseButton")
            self.wait(POPUP_OPEN)
        else:
            self.wait(self.rng.uniform(0.2, 2))

    # The Level.
    def level_move(self):
        early = 2.0 <= self.play <= 25.0
        moves = {
            "tap": 5,
            "balloon": 6 if early else 0,
            "burst": 2,
            "back": 1 if self.can_back() else 0,
            "background": 0.7,
            "pause": 0.7,
            "restart": 0.3,
            "home": 0.3 + (0.5 if self.play > 40 else 0),
            "game-over": 1 if self.play > 20 else 0,
            "idle": 1,
        }
        move = self.rng.choices(list(moves), list(moves.values()))[0]
        if move == "tap":
            x, y = self.point()
            self.say(f"tap {x} {y}")
            self.frames(self.rng.randint(2, 20), playing=True)
        elif move == "balloon":
            for _ in range(self.rng.randint(1, 3)):
                # The robot may have popped every balloon, or a bomb cleared them: a new one
                # comes at least every 0.85 s.
                self.wait(0.9, playing=True)
                self.say(f"tap-object {BALLOON}")
                self.frames(self.rng.randint(1, 6), playing=True)
        elif move == "burst":
            self.burst()
        elif move == "back":
            self.back()  # pauses
            self.wait(POPUP_OPEN)
            if self.rng.random() < 0.5:
                self.say(f"click {PAUSE}ContinueButton")
                self.frames(2)
            else:
                self.wait(BACK_GAP - POPUP_OPEN)
                self.back()  # resumes
            self.wait(0.3)
        elif move == "background":
            self.say("app-pause")
            self.frames(self.rng.randint(1, 60))
            self.say("app-resume")
            self.wait(POPUP_OPEN)
            self.say(f"click {PAUSE}ContinueButton")
            self.wait(0.3)
        elif move == "pause":
            self.pause_popup()
            self.say(f"click {PAUSE}ContinueButton")
            self.wait(0.3)
        elif move == "restart":
            self.leave("RestartButton")
        elif move == "home":
            self.leave("HomeButton")
        elif move == "game-over":
            # Hands off until the countdown has surely run out, then one of the popup's buttons.
            self.wait(max(0.0, 80.0 - self.play) + self.rng.uniform(1, 3), playing=True)
            if self.rng.random() < 0.3:
                self.say(f"click {OVER}watchVideoPanelHolder/ContinueButton")
                self.wait(self.rng.uniform(1, 5))
            self.leave(self.rng.choice(["RestartButton", "HomeButton"]))
        else:
            self.wait(self.rng.uniform(0.1, 2), playing=True)

    def burst(self):
        fingers = self.rng.sample(range(10), self.rng.randint(2, 10))
        for i in fingers:
            x, y = self.point()
            self.say(f"touch {i} down {x} {y}")
        self.frames(self.rng.randint(1, 3), playing=True)
        if self.rng.random() < 0.5:
            for i in fingers:
                x, y = self.point()
                self.say(f"touch {i} move {x} {y}")
            self.frames(self.rng.randint(1, 3), playing=True)
        for i in fingers:
            self.say(f"touch {i} up")
        self.frames(self.rng.randint(1, 10), playing=True)

    def pause_popup(self):
        # Does nothing when a popup is already up or the game is over.
        self.say("call LevelManager LevelManager.PauseGame")
        self.wait(POPUP_OPEN)

    def leave(self, button):
        # Whichever popup is up takes the press: the other one's button is inactive. The scene
        # changes in the next frame, so both paths still resolve here.
        self.pause_popup()
        self.wait(POPUP_OPEN)  # a game over that had just begun shows its popup meanwhile
        self.say(f"click {PAUSE}{button}")
        self.say(f"click {OVER}{button}")
        self.frames(2)
        self.wait(1.0)
        if button == "HomeButton":
            self.scene = "menu"
            self.close_start_picture()
        else:
            self.play = 0.0

    def run(self):
        self.wait(MENU_WAIT)
        self.close_start_picture()
        while self.t < self.total:
            if self.scene == "menu":
                self.menu_move()
            else:
                self.level_move()
        self.say("dump")
        self.say("prefs")
        return "\n".join(self.lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--seconds", type=float, required=True, help="length in game seconds")
    args = parser.parse_args()
    sys.stdout.write(Robot(args.seed, args.seconds).run())


if __name__ == "__main__":
    main()
