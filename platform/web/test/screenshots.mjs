// Pictures of the browser version for docs/screenshots/, taken in headless chromium:
//   PUFTERIN_SITE=build/web/platform/web/site node screenshots.mjs docs/screenshots
import {join} from "node:path";

import {dump, find, frames, openGame, realFrames, startBrowser, toPage, waitForScene} from "./browser.mjs";

const out = process.argv[2] || ".";
const run = await startBrowser();

// The canvas at the size of the phone's points.
async function picture(page, file) {
    const clip = await page.evaluate(() => {
        const r = document.getElementById("canvas").getBoundingClientRect();
        return {x: r.left, y: r.top, width: r.width, height: r.height};
    });
    await page.screenshot({path: join(out, file), clip: {...clip, scale: 0.5}});
    console.log("saved " + join(out, file));
}

try {
    {
        const {page} = await openGame(run.browser, run.site);
        await waitForScene(page, "MainScene");
        // The menu's buttons settle in.
        await realFrames(page, 90);
        await picture(page, "web-main-menu.png");
        await page.close();
    }
    {
        const {page, cdp} = await openGame(run.browser, run.site, {seed: "7", scene: "Level"}, {hand: true});
        await frames(page, 240);
        const balloons = find(await dump(page), "baloonsHolder").children
            .filter((b) => b.active && b.screen[1] > 300 && b.screen[1] < 1700).slice(0, 4);
        const points = [];
        for (const [i, b] of balloons.entries()) points.push({...(await toPage(page, b.screen)), id: i});
        await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: points});
        await frames(page, 1);
        await cdp.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
        await frames(page, 5);  // the pops' bursts and texts in flight
        await picture(page, "web-level.png");
        await page.close();
    }
} finally {
    await run.close();
}
