// What the browser tests, the screenshots and the page's benchmark share: the served build, Debian's
// chromium driven over the DevTools protocol (puppeteer-core; it never downloads a browser), and
// the page's window into the game.
import {spawn} from "node:child_process";
import {mkdtempSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import puppeteer from "puppeteer-core";

import {serve} from "./serve.mjs";

export const SITE = process.env.PUFTERIN_SITE;
export const GAME = process.env.PUFTERIN_GAME;  // the native program, for headless comparisons
// A phone's portrait screen: 540 x 960 points at 2 pixels a point, so that the game's screen is
// the headless runner's 1080 x 1920.
export const PHONE = {width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true};

export async function startBrowser() {
    if (!SITE) throw new Error("PUFTERIN_SITE names the served folder (build/web/platform/web/site)");
    const site = await serve(SITE);
    const profile = mkdtempSync(join(tmpdir(), "pufterin-chromium-"));
    const args = [
        "--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-default-apps", "--no-first-run", "--no-default-browser-check",
        "--disable-features=Translate,MediaRouter,OptimizationHints", "--metrics-recording-only",
        "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
        "--disable-backgrounding-occluded-windows", "--mute-audio",
    ];
    // Chromium's sandbox refuses to run as root.
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
        headless: true,  // chromium's new headless mode
        userDataDir: profile,
        args,
        defaultViewport: PHONE,
    });
    return {
        browser, site,
        async close() {
            await browser.close();
            site.server.close();
            rmSync(profile, {recursive: true, force: true});
        },
    };
}

// Opens the game with launch options (seed, scene, ...) and `hand` to step its frames from the
// test instead of the browser's animation frames; the offline worker only with `offline`.
// Resolves once main() runs.
export async function openGame(browser, site, query = {}, {hand = false, offline = false, page} = {}) {
    page = page || await browser.newPage();
    const log = [];
    page.on("console", (m) => log.push(m.text()));
    page.on("pageerror", (e) => log.push("page error: " + e.message));
    const params = new URLSearchParams(offline ? query : {"no-offline": "", ...query});
    if (hand) params.set("steps", "hand");
    await page.goto(site.url + "?" + params, {waitUntil: "load"});
    await page.waitForFunction(() => window.Module && Module.calledRun, {timeout: 60000});
    return {page, log, cdp: await page.createCDPSession()};
}

// Plays runner script lines on the page's game (frames at the fixed step, the page's own input
// added) and returns the trace's events.
export async function play(page, lines) {
    const text = await page.evaluate((s) => Module.ccall("pufterin_play", "string", ["string"], [s]), lines + "\n");
    const events = text.split("\n").filter((l) => l).map((l) => JSON.parse(l));
    const error = events.find((e) => e.event === "error");
    if (error) throw new Error("script: " + error.message);
    return events;
}

export async function mainRuns(page) {
    await page.waitForFunction(() => window.Module && Module.calledRun, {timeout: 60000});
}

export async function dump(page) {
    return (await play(page, "dump")).pop();
}

export async function frames(page, count) {
    await play(page, `frames ${count}`);
}

// The number of the frame the game is in.
export async function frameNumber(page) {
    return (await dump(page)).frame;
}

export async function waitForScene(page, name, timeout = 60000) {
    await page.waitForFunction((wanted) => {
        const d = JSON.parse(Module.ccall("pufterin_play", "string", ["string"], ["dump\n"]));
        return d.scene === wanted;
    }, {timeout, polling: 100}, name);
}

// Waits until the browser's own frames have run `count` more.
export async function realFrames(page, count) {
    const from = await frameNumber(page);
    await page.waitForFunction((n) => JSON.parse(Module.ccall("pufterin_play", "string", ["string"],
        ["dump\n"])).frame >= n, {polling: 50}, from + count);
}

// Every object of a dump, depth first.
export function* objects(tree) {
    for (const o of tree.objects || tree.children || []) {
        yield o;
        yield* objects(o);
    }
}

export function find(d, name) {
    for (const o of objects(d)) if (o.name === name) return o;
    return null;
}

// The game's screen pixels (as the dump and the runner's `touch` give them) to the page's points.
export async function toPage(page, [x, y]) {
    const box = await page.evaluate(() => {
        const r = document.getElementById("canvas").getBoundingClientRect();
        return {left: r.left, top: r.top, width: r.width, height: r.height};
    });
    const d = await dump(page);
    const [w, h] = d.screen;
    return {x: box.left + (x / w) * box.width, y: box.top + (y / h) * box.height};
}

// Runs the native headless game on `script` and resolves to its trace lines as objects. The
// program runs beside this process (not blocking it), so that a server of this process can answer
// its requests.
export function headless(args, script) {
    if (!GAME) throw new Error("PUFTERIN_GAME names the native program (build/dev/app/pufterin)");
    return new Promise((done, fail) => {
        const child = spawn(GAME, ["--headless", ...args, "--script", "-"], {stdio: ["pipe", "pipe", "inherit"]});
        let out = "";
        child.stdout.on("data", (chunk) => { out += chunk; });
        child.on("error", fail);
        child.on("close", (code) => {
            if (code !== 0) fail(new Error(`the headless game ended with ${code}`));
            else done(out.split("\n").filter((l) => l.startsWith("{")).map((l) => JSON.parse(l)));
        });
        child.stdin.end(script);
    });
}
