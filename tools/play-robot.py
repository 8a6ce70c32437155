#!/usr/bin/env python3
"""Plays the headless game at random but plausibly, the same way for the same seed and game.

    tools/play-robot.py --seed 7 --seconds 90 --script play.txt --trace play.jsonl -- \
        pufterin --headless --seed 7 --prefs scratch.db

The robot starts the game with `--script -` and writes its lines to it as it goes; the game's
trace goes to --trace, the lines it was sent to --script (played again, they replay the run).
Before each move the robot reads the scene the game is in from a small dump, so a move the game
rightly ignored (a pause while a popup is still closing, say) never leaves it playing one scene
while the game is in another. Two presses of the back key within three seconds quit the app, and
one in the main menu quits it too, so the robot keeps its presses apart and never presses back in
the menu.
"""

import argparse
import json
import queue
import random
import subprocess
import sys
import threading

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
# A small object kept across scenes: a dump of it tells the scene at the cost of a few fields.
PROBE = "GlobalVariables"
SETTLE = 0.5  # how long to wait while the game is between its menu and its Level


class Game:
    """The game, playing the lines it is sent; its trace is copied to a file as it comes."""

    def __init__(self, command, script_path, trace_path):
        self.process = subprocess.Popen(command + ["--script", "-"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        self.script = open(script_path, "w")
        self.dumps = queue.Queue()
        self.pending_dumps = 0
        self.reader = threading.Thread(target=self._read, args=(trace_path,), daemon=True)
        self.reader.start()

    def _read(self, trace_path):
        with open(trace_path, "w") as trace:
            for line in self.process.stdout:
                trace.write(line)
                if '"event":"dump"' in line:
                    self.dumps.put(json.loads(line))
        self.dumps.put(None)  # the game has ended

    def send(self, line):
        self.script.write(line + "\n")
        if line.startswith("dump"):
            self.pending_dumps += 1
        try:
            self.process.stdin.write(line + "\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            raise SystemExit(f"the game ended before the line: {line}")

    def scene(self):
        """The scene the game is in now, after every line sent so far."""
        self.send(f"dump {PROBE}")
        event = None
        while self.pending_dumps > 0:
            event = self.dumps.get()
            if event is None:
                raise SystemExit("the game ended while the robot asked for its scene")
            self.pending_dumps -= 1
        return event["scene"]

    def finish(self):
        self.process.stdin.close()
        status = self.process.wait()
        self.reader.join()
        self.script.close()
        return status


class Robot:
    def __init__(self, seed, seconds, game):
        self.rng = random.Random(seed)
        self.total = seconds
        self.game = game
        self.say(f"# play robot, seed {seed}, {seconds:g} s of game time")
        self.t = 0.0
        self.next_dump = DUMP_EVERY
        self.last_back = -100.0
        # Unpaused play since the Level (re)started; balloons are surely there from 2 s on,
        # and the countdown surely still runs until 25 s even with a few lost seconds.
        self.play = 0.0

    # Output.
    def say(self, line):
        self.game.send(line)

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
            if self.game.scene() != "About":
                return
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
        if button == "RestartButton":
            self.play = 0.0

    def run(self):
        self.wait(MENU_WAIT)
        was = None
        while self.t < self.total:
            scene = self.game.scene()
            if scene == "MainScene":
                if was != scene:
                    self.close_start_picture()
                self.menu_move()
            elif scene == "Level":
                if was != scene:
                    self.play = 0.0
                self.level_move()
            elif scene == "About":
                self.say(f"click {ABOUT}BackButton")
                self.frames(2)
            else:
                self.wait(SETTLE)  # on the way between scenes
            was = scene
        self.say("dump")
        self.say("prefs")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--seconds", type=float, required=True, help="length in game seconds")
    parser.add_argument("--script", required=True, help="where to write the lines sent")
    parser.add_argument("--trace", required=True, help="where to write the game's trace")
    parser.add_argument("game", nargs="+", help="the game's command line, after --")
    args = parser.parse_args()
    game = Game(args.game, args.script, args.trace)
    try:
        Robot(args.seed, args.seconds, game).run()
    finally:
        status = game.finish()
    if status != 0:
        sys.exit(f"the game failed (exit {status}) on {args.script}")


if __name__ == "__main__":
    main()
