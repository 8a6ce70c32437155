// Figures of the browser version in headless chromium (software WebGL), for docs/performance.md:
//   PUFTERIN_SITE=build/web/platform/web/site node bench-page.mjs
// - what the first visit downloads, compressed as the server sends it;
// - the first frame after the page starts, on the first visit and on a reload;
// - the Level's frame with about 200 balloons: the game's own frame (step and drawing) at the
//   fixed step, and the browser's frame interval while the game runs on its own.
import {dump, find, openGame, play, startBrowser} from "./browser.mjs";

const run = await startBrowser();
const stats = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    return `min ${sorted[0].toFixed(2)} / median ${at(0.5).toFixed(2)} / max ${sorted[sorted.length - 1].toFixed(2)}`;
};

try {
    {
        const page = await run.browser.newPage();
        const cdp = await page.createCDPSession();
        await cdp.send("Network.enable");
        const sizes = new Map();
        cdp.on("Network.loadingFinished", (e) => sizes.set(e.requestId, e.encodedDataLength));
        const {page: game} = await openGame(run.browser, run.site, {}, {page});
        await game.waitForFunction(() => window.pufterinFirstFrameMs !== undefined, {timeout: 60000});
        const first = await game.evaluate(() => window.pufterinFirstFrameMs);
        const total = [...sizes.values()].reduce((a, b) => a + b, 0);
        console.log(`first visit: ${sizes.size} requests, ${(total / 1e6).toFixed(2)} MB compressed`);
        const reloads = [];
        for (let i = 0; i < 5; ++i) {
            await game.reload({waitUntil: "load"});
            await game.waitForFunction(() => window.pufterinFirstFrameMs !== undefined, {timeout: 60000});
            reloads.push(await game.evaluate(() => window.pufterinFirstFrameMs));
        }
        console.log(`first frame: ${first.toFixed(0)} ms on the first visit; reloads ${stats(reloads)} ms`);
        await game.close();
    }
    {
        const {page} = await openGame(run.browser, run.site, {seed: "7", scene: "Level"}, {hand: true});
        // Slow balloons, one every 0.1 s: after 20 s about 200 are on their way up.
        const setup = [["minBaloonSpawnTime", 0.1], ["maxBaloonSpewnTime", 0.1], ["minBaloonSpeed", 0.45],
                       ["maxBaloonSpeed", 0.55], ["gameTime", 600]]
            .map(([f, v]) => `set LevelManager LevelManager.${f} ${v}`);
        await play(page, [...setup, "seconds 20"].join("\n"));
        const count = () => dump(page).then((d) => find(d, "baloonsHolder").children.length);
        console.log(`balloons: ${await count()}`);
        const frames = await page.evaluate(() => {
            const times = [];
            for (let i = 0; i < 120; ++i) {
                const start = performance.now();
                Module.ccall("pufterin_play", "string", ["string"], ["frames 1\n"]);
                times.push(performance.now() - start);
            }
            return times;
        });
        console.log(`game frame (step and drawing): ${stats(frames)} ms`);
        // The browser's own frames: the game on its animation frames, the interval between them.
        await page.evaluate(() => Module.ccall("pufterin_step_by_hand", null, ["number"], [0]));
        const intervals = await page.evaluate(() => new Promise((done) => {
            const times = [];
            let last = 0;
            const tick = (now) => {
                if (last) times.push(now - last);
                last = now;
                if (times.length < 120) requestAnimationFrame(tick);
                else done(times);
            };
            requestAnimationFrame(tick);
        }));
        console.log(`browser frame interval: ${stats(intervals)} ms, balloons ${await count()}`);
        await page.close();
    }
} finally {
    await run.close();
}
