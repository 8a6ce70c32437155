// The page around the game: it starts the WebAssembly program with the saves loaded, makes the
// page behave like an app on a phone (no scroll, zoom or menus; full screen; the back gesture) and
// tells the game when it goes to the background and comes back.
"use strict";

(() => {
    const canvas = document.getElementById("canvas");
    const cover = document.getElementById("cover");
    const query = new URLSearchParams(location.search);
    const started = performance.now();

    // The launch options a link may carry: ?seed=7&scene=Level&feed-url=...&probe-url=...
    const args = [];
    // (and, for the page's tests, ?steps=hand: the frames run only when the test says)
    for (const name of ["seed", "scene", "feed-url", "probe-url", "steps"]) {
        if (query.has(name)) args.push("--" + name, query.get(name));
    }

    // Saves: the preference store lives in /saves, kept in IndexedDB. Writes are handed to the
    // browser after the frame that committed them; a write that comes while one is on its way
    // follows it.
    let syncing = false, syncAgain = false;
    function persistSaves() {
        if (syncing) {
            syncAgain = true;
            return;
        }
        syncing = true;
        saves.pending = true;
        FS.syncfs(false, (error) => {
            syncing = false;
            saves.pending = syncAgain;
            saves.stored += error ? 0 : 1;
            if (error) console.error("pufterin: the saves could not be stored", error);
            if (syncAgain) {
                syncAgain = false;
                persistSaves();
            }
        });
    }

    // The screen stays awake while the game asks for it; the browser drops the lock when the page
    // is hidden, so it is asked for again when the page comes back.
    let wantAwake = false, wakeLock = null;
    async function holdWakeLock() {
        if (!wantAwake || wakeLock || !navigator.wakeLock || document.hidden) return;
        try {
            wakeLock = await navigator.wakeLock.request("screen");
            wakeLock.addEventListener("release", () => { wakeLock = null; });
        } catch (e) {
            wakeLock = null;
        }
    }
    function keepScreenOn(on) {
        wantAwake = on;
        if (on) holdWakeLock();
        else if (wakeLock) wakeLock.release();
    }

    function openUrl(url) {
        if (/^market:/i.test(url)) location.href = url;
        else window.open(url, "_blank", "noopener");
    }

    // The game's own quit: a browser can't close a tab it did not open, so the page says the game
    // has ended and a touch starts it again.
    function quit() {
        if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
        cover.textContent = "Thanks for playing! Touch to play again.";
        cover.className = "ended";
        cover.addEventListener("pointerup", () => location.reload(), {once: true});
    }

    function firstFrame() {
        window.pufterinFirstFrameMs = performance.now() - started;
        cover.textContent = "";
        console.log("pufterin: first frame " + window.pufterinFirstFrameMs.toFixed(0) + " ms after the page started");
    }

    // How the saves stand: a write on its way to IndexedDB, and the writes stored so far.
    const saves = {pending: false, stored: 0};
    window.pufterinPage = {saves, persistSaves, keepScreenOn, openUrl, quit, firstFrame};

    // Browsers start sound suspended until a gesture; in Chromium a touch-start is none, so the
    // sound starts on the end of a touch or a click. The first touch also asks for full screen.
    function onGesture() {
        const audio = Module.SDL2 && Module.SDL2.audioContext;
        if (audio && audio.state === "suspended") audio.resume();
        const root = document.documentElement;
        if (!document.fullscreenElement && root.requestFullscreen && matchMedia("(pointer: coarse)").matches) {
            root.requestFullscreen({navigationUI: "hide"}).then(() => {
                if (screen.orientation && screen.orientation.lock) return screen.orientation.lock("portrait");
            }).catch(() => {});
        }
    }
    for (const type of ["touchend", "pointerup", "keydown"]) document.addEventListener(type, onGesture, true);

    // No page scroll, zoom, pinch, text selection or long-press menu.
    const still = (e) => e.preventDefault();
    for (const type of ["touchmove", "gesturestart", "gesturechange", "dblclick", "contextmenu", "selectstart"])
        document.addEventListener(type, still, {passive: false});
    document.addEventListener("wheel", (e) => { if (e.ctrlKey) e.preventDefault(); }, {passive: false});

    // The phone's back gesture goes back in the page's history: one entry of our own catches it
    // and becomes the game's back key (Escape reaches the game from the keyboard itself).
    history.replaceState({pufterin: "base"}, "");
    history.pushState({pufterin: "game"}, "");
    window.addEventListener("popstate", () => {
        if (Module._pufterin_back) Module._pufterin_back();
        history.pushState({pufterin: "game"}, "");
    });

    // The page hidden (another tab, another app, the screen off) is the app in the background.
    function followVisibility() {
        if (!Module._pufterin_app_pause) return;
        Module._pufterin_app_pause(document.hidden ? 1 : 0);
        if (!document.hidden) holdWakeLock();
    }
    document.addEventListener("visibilitychange", followVisibility);

    window.Module = {
        canvas,
        arguments: args,
        preRun: [() => {
            // The saves are read from IndexedDB before main() runs.
            FS.mkdir("/saves");
            FS.mount(IDBFS, {}, "/saves");
            addRunDependency("saves");
            FS.syncfs(true, (error) => {
                if (error) console.error("pufterin: the saves could not be read", error);
                removeRunDependency("saves");
            });
        }],
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        setStatus: (text) => { if (text) cover.textContent = text.replace(/\(.*\)/, ""); },
        onAbort: (what) => { cover.textContent = "The game stopped: " + what; },
    };

    if ("serviceWorker" in navigator && !query.has("no-offline"))
        navigator.serviceWorker.register("sw.js").catch(() => {});
})();
