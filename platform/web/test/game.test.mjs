// The game in a real browser: headless chromium against the served build.
//   PUFTERIN_SITE=build/web/platform/web/site PUFTERIN_GAME=build/dev/app/pufterin node --test
import assert from "node:assert/strict";
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {dirname, join} from "node:path";
import {after, before, test} from "node:test";
import {fileURLToPath} from "node:url";

import {SITE, dump, find, frames, headless, mainRuns, objects, openGame, play, realFrames, startBrowser, toPage, waitForScene} from "./browser.mjs";
import {serve} from "./serve.mjs";

const SAMPLE_FEED = join(dirname(fileURLToPath(import.meta.url)), "../../../assets/crosspromo/sample-feed");

let run;
before(async () => { run = await startBrowser(); });
after(async () => { await run.close(); });

const levelOf = (d) => find(d, "LevelManager").components.LevelManager;

test("the page plays the intro and the splash and comes to the main menu", async () => {
    const {page, log} = await openGame(run.browser, run.site);
    await waitForScene(page, "MainScene");
    const d = await dump(page);
    assert.equal(d.screen[0] * 16, d.screen[1] * 9, "a 9:16 screen");
    assert.ok(find(d, "SoundButton"), "the menu's sound switch is there");
    assert.ok(log.some((l) => /first frame \d+ ms/.test(l)), log.join("\n"));
    assert.ok(!log.some((l) => /page error|Aborted/.test(l)), log.join("\n"));
    await page.close();
});

test("ten fingers landing in one frame on ten balloons score what the headless runner scores", async () => {
    const seed = "7", warmup = 150;
    const {page, cdp} = await openGame(run.browser, run.site, {seed, scene: "Level"}, {hand: true});
    // A balloon every 50 ms, so that the screen holds ten and more.
    const spawn = ["minBaloonSpawnTime", "maxBaloonSpewnTime"].map((f) => `set LevelManager LevelManager.${f} 0.05`);
    // (state lines take effect in the next frame: in the same script as the frames)
    await play(page, [...spawn, `frames ${warmup}`].join("\n"));
    const before = await dump(page);
    // Ten balloons well inside the screen, each a finger's width from the others.
    const [w, h] = before.screen;
    const targets = [];
    for (const b of find(before, "baloonsHolder").children) {
        const [x, y] = b.screen.map((v) => Math.round(v / 2) * 2);
        if (!b.active || x < 60 || x > w - 60 || y < 200 || y > h - 200) continue;
        if (targets.every(([tx, ty]) => Math.hypot(tx - x, ty - y) > 90)) targets.push([x, y]);
        if (targets.length === 10) break;
    }
    assert.equal(targets.length, 10, "ten balloons on the screen after " + warmup + " frames");

    const points = [];
    for (const [i, t] of targets.entries()) points.push({...(await toPage(page, t)), id: i, radiusX: 1, radiusY: 1, force: 1});
    await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: points});
    await frames(page, 1);
    await cdp.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
    await frames(page, 1);
    const browserLevel = levelOf(await dump(page));

    const script = [...spawn, `frames ${warmup}`, ...targets.map(([x, y], i) => `touch ${i} down ${x} ${y}`), "frames 1",
                    ...targets.map((_, i) => `touch ${i} up`), "frames 1", "dump LevelManager"].join("\n");
    const trace = await headless(["--seed", seed, "--scene", "Level"], script + "\n");
    const runnerLevel = trace.filter((e) => e.event === "dump").pop().objects[0].components.LevelManager;

    assert.ok(browserLevel.pointsScored > levelOf(before).pointsScored, "the touches popped balloons");
    assert.equal(browserLevel.pointsScored, runnerLevel.pointsScored);
    await page.close();
});

test("the page hidden and shown again: the game pauses and stays paused", async () => {
    const {page} = await openGame(run.browser, run.site, {seed: "3", scene: "Level"});
    await waitForScene(page, "Level");
    assert.equal((await dump(page)).statics.LevelManager.gamePaused, false);

    // Another tab in front hides the game's page; bringing it back shows it.
    const other = await run.browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden);
    await page.bringToFront();
    await page.waitForFunction(() => !document.hidden);
    await other.close();
    await realFrames(page, 30);

    const d = await dump(page);
    assert.equal(d.statics.LevelManager.gamePaused, true);
    assert.equal(d.timeScale, 0);
    assert.ok(find(d, "PopUpPause").active, "the pause popup is up");
    await page.close();
});

test("Escape stays down while held and comes up with its release; the back gesture presses and releases", async () => {
    const {page} = await openGame(run.browser, run.site, {scene: "About"}, {hand: true});
    await frames(page, 5);
    // The exit toast shows on the back key's release (About has no popup to close first).
    const toastShows = async () => {
        for (const o of objects(await dump(page))) if (o.components && o.components.Toast) return o.components.Toast.isShowing;
        throw new Error("no toast in the scene");
    };
    await page.keyboard.down("Escape");
    await frames(page, 10);
    assert.equal(await toastShows(), false, "Escape held: the key is still down");
    await page.keyboard.up("Escape");
    await frames(page, 2);
    assert.equal(await toastShows(), true, "Escape let go: the game asks before it quits");
    // The phone's back gesture goes back in the page's history, which has no release of its own:
    // a press and a release, the second within 3 s, and the game quits.
    await page.evaluate(() => new Promise((done) => {
        addEventListener("popstate", () => setTimeout(done), {once: true});
        history.back();
    }));
    await frames(page, 3);
    assert.equal(await page.evaluate(() => document.getElementById("cover").className), "ended");
    await page.close();
});

test("the sound switch turned off stays off after a reload", async () => {
    const {page} = await openGame(run.browser, run.site, {scene: "MainScene"});
    await waitForScene(page, "MainScene");
    const prefs = async () => (await play(page, "prefs")).pop().values;
    // The menu's switch and the picture its icon shows.
    const soundState = async () => {
        const button = find(await dump(page), "SoundButton");
        return {screen: button.screen, icon: button.children.find((c) => c.name === "Icon").components};
    };
    const on = await soundState();
    assert.equal((await prefs()).SoundOn, 1);
    // The switch pressed as a finger would, at its place on the screen.
    const at = await toPage(page, on.screen);
    const cdp = await page.createCDPSession();
    await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: [{...at, id: 1}]});
    await cdp.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
    await page.waitForFunction(() => JSON.parse(Module.ccall("pufterin_play", "string", ["string"],
                               ["prefs\n"])).values.SoundOn === 0, {timeout: 10000, polling: 50});
    // Stored in IndexedDB before the page goes (a player's reload comes later than this).
    await page.waitForFunction(() => !pufterinPage.saves.pending && pufterinPage.saves.stored > 0);
    const off = await soundState();
    assert.notDeepEqual(off.icon, on.icon, "the switch shows the sound off");

    await page.reload({waitUntil: "load"});
    await page.waitForFunction(() => window.Module && Module.calledRun, {timeout: 60000});
    await waitForScene(page, "MainScene");
    assert.equal((await prefs()).SoundOn, 0);
    assert.deepEqual((await soundState()).icon, off.icon);
    await page.close();
});

// The cross-promotion's lists as the page read the feed, against the headless runner's reading of
// the same addresses; closes the page and gives its cross-promotion state.
async function readsAsHeadless(page, urls) {
    const promo = (await dump(page)).statics.CrossPromotion;
    await page.close();
    const trace = await headless(["--scene", "About", "--feed-url", urls["feed-url"], "--probe-url", urls["probe-url"]],
                                 "seconds 3\ndump\n");
    const expected = trace.filter((e) => e.event === "dump").pop().statics.CrossPromotion;
    assert.ok(promo.ListGamesOfferWall.length > 0, "the feed's apps");
    for (const list of ["ListGamesOfferWall", "ListGamesInterstitial"])
        assert.deepEqual(promo[list], expected[list], list);
    return promo;
}

test("the promotion feed comes over the page's fetch and reads as the headless runner reads it", async () => {
    const feed = await serve(SAMPLE_FEED, {sampleBase: "http://127.0.0.1:8000/"});
    try {
        const urls = {"feed-url": feed.url + "feed.xml", "probe-url": feed.url + "feed.xml"};
        const {page} = await openGame(run.browser, run.site, {scene: "About", ...urls});
        await page.waitForFunction(() => {
            const d = JSON.parse(Module.ccall("pufterin_play", "string", ["string"], ["dump\n"]));
            return d.statics.CrossPromotion.hasData;
        }, {timeout: 20000, polling: 100});
        const promo = await readsAsHeadless(page, urls);
        assert.equal(promo.internetOn, true);
    } finally {
        feed.server.close();
    }
});

test("a large feed comes in over several frames, at most the poll's share in each", async () => {
    const SHARE = 256 * 1024;  // what one frame's poll takes in of all bodies together
    // The sample feed with a long comment: about 900 KB, under the feed's 1 MB limit.
    const dir = mkdtempSync(join(tmpdir(), "pufterin-feed-"));
    cpSync(SAMPLE_FEED, dir, {recursive: true});
    const sample = readFileSync(join(SAMPLE_FEED, "feed.xml"), "utf8");
    writeFileSync(join(dir, "feed.xml"), sample.replace("<xml>", "<!-- " + "padding ".repeat(112000) + "-->\n<xml>"));
    writeFileSync(join(dir, "probe.txt"), "ok");
    const feed = await serve(dir, {sampleBase: "http://127.0.0.1:8000/"});
    try {
        const urls = {"feed-url": feed.url + "feed.xml", "probe-url": feed.url + "probe.txt"};
        const {page} = await openGame(run.browser, run.site, {scene: "About", ...urls}, {hand: true});
        // The page's transfers by number: how much of each body arrived, and how much waits for
        // the game (a transfer is gone once the game has taken all of it in).
        const transfers = () => page.evaluate(() => [...(globalThis.pufterinHttp ? pufterinHttp.transfers.entries() : [])]
            .map(([id, t]) => ({id, state: t.state, size: t.size, waiting: t.waiting})));
        // Frames until both feed requests (the offer wall's and the interstitial's) run; then the
        // whole of both arrives in the page while no frame takes any of it in.
        for (let i = 0; i < 600 && (await transfers()).length < 2; ++i) await frames(page, 1);
        const feeds = (await transfers()).map((t) => t.id);
        assert.equal(feeds.length, 2);
        await page.waitForFunction((ids) => ids.every((id) => pufterinHttp.transfers.get(id).state === 1),
                                   {timeout: 20000, polling: 20}, feeds);
        // (the pictures the feed names are fetched once it is read: only the feeds count)
        const waitingOf = (list) => list.filter((t) => feeds.includes(t.id)).reduce((sum, t) => sum + t.waiting, 0);
        let waiting = waitingOf(await transfers());
        assert.ok(waiting > 3 * SHARE, "most of both bodies waits: " + waiting);
        let count = 0;
        while (waiting > 0) {
            await frames(page, 1);
            ++count;
            const now = waitingOf(await transfers());
            assert.equal(waiting - now, Math.min(waiting, SHARE), "frame " + count + " takes in the poll's share");
            waiting = now;
        }
        assert.ok((await transfers()).every((t) => !feeds.includes(t.id)), "both feeds are over once all is taken in");
        await page.waitForFunction(() => {
            const d = JSON.parse(Module.ccall("pufterin_play", "string", ["string"], ["frames 1\ndump\n"]).split("\n").filter((l) => l).pop());
            return d.statics.CrossPromotion.hasData;
        }, {timeout: 20000, polling: 100});
        await readsAsHeadless(page, urls);
    } finally {
        feed.server.close();
        rmSync(dir, {recursive: true, force: true});
    }
});

test("after the first visit the game starts without the network", async () => {
    const site = await serve(SITE);
    const {page} = await openGame(run.browser, site, {scene: "MainScene"}, {offline: true});
    await page.waitForFunction(async () => {
        const ready = await navigator.serviceWorker.ready;
        const kept = await caches.open("pufterin").then((c) => c.match("pufterin.wasm"));
        return ready.active && kept !== undefined;
    }, {timeout: 30000, polling: 200});
    // The server is gone: everything comes from the worker's cache.
    const closed = new Promise((done) => site.server.close(done));
    site.server.closeAllConnections();
    await closed;
    await page.reload({waitUntil: "load"});
    await mainRuns(page);
    await waitForScene(page, "MainScene");
    await page.close();
});
