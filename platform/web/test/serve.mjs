// Serves the browser build's folder over HTTP, gzip-compressed where the browser accepts it (as a
// web host would), with the types browsers insist on for WebAssembly and service workers.
//   node serve.mjs SITE_DIR [--host 0.0.0.0] [--port 8080]
import {createServer} from "node:http";
import {readFile, stat} from "node:fs/promises";
import {networkInterfaces} from "node:os";
import {extname, join, normalize, resolve, sep} from "node:path";
import {fileURLToPath} from "node:url";
import {gzipSync} from "node:zlib";

const TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8", ".wasm": "application/wasm", ".data": "application/octet-stream",
    ".svg": "image/svg+xml", ".png": "image/png", ".json": "application/json",
    ".webmanifest": "application/manifest+json", ".xml": "application/xml", ".css": "text/css",
};

// Starts serving `root`; resolves to {server, port, url}. A path outside the folder is refused.
// With `sampleBase`, that address in .xml files becomes this server's own (a sample feed names
// where its pictures are). Any page may read what it serves.
export function serve(root, {host = "127.0.0.1", port = 0, sampleBase} = {}) {
    const base = resolve(root);
    const zipped = new Map();  // path -> gzip bytes, made once per file
    const server = createServer(async (request, response) => {
        try {
            let path = decodeURIComponent(new URL(request.url, "http://x").pathname);
            if (path.endsWith("/")) path += "index.html";
            const file = normalize(join(base, path));
            if (file !== base && !file.startsWith(base + sep)) throw Object.assign(new Error(), {code: "ENOENT"});
            if (!(await stat(file)).isFile()) throw Object.assign(new Error(), {code: "ENOENT"});
            let body = await readFile(file);
            if (sampleBase && extname(file) === ".xml")
                body = Buffer.from(body.toString("utf8").replaceAll(sampleBase, `http://127.0.0.1:${server.address().port}/`));
            const headers = {"Content-Type": TYPES[extname(file)] || "application/octet-stream",
                             "Cache-Control": "no-cache", "Access-Control-Allow-Origin": "*"};
            if (/\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
                if (!zipped.has(file)) zipped.set(file, gzipSync(body, {level: 9}));
                body = zipped.get(file);
                headers["Content-Encoding"] = "gzip";
            }
            headers["Content-Length"] = body.length;
            response.writeHead(200, headers);
            response.end(request.method === "HEAD" ? undefined : body);
        } catch (e) {
            response.writeHead(e.code === "ENOENT" || e.code === "EISDIR" ? 404 : 500);
            response.end();
        }
    });
    return new Promise((done, fail) => {
        server.on("error", fail);
        server.listen(port, host, () => {
            const at = server.address().port;
            done({server, port: at, url: `http://127.0.0.1:${at}/`});
        });
    });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const args = process.argv.slice(2);
    const option = (name, fallback) => {
        const i = args.indexOf(name);
        return i >= 0 ? args.splice(i, 2)[1] : fallback;
    };
    const host = option("--host", "0.0.0.0");
    const port = Number(option("--port", "8080"));
    const root = args[0];
    if (!root) {
        console.error("usage: serve.mjs SITE_DIR [--host 0.0.0.0] [--port 8080]");
        process.exit(2);
    }
    const {port: at} = await serve(root, {host, port});
    console.log(`Pufterin is served at http://localhost:${at}/`);
    if (host === "0.0.0.0") {
        for (const addresses of Object.values(networkInterfaces())) {
            for (const a of addresses) {
                if (a.family === "IPv4" && !a.internal) console.log(`  on this network: http://${a.address}:${at}/`);
            }
        }
    }
    console.log("Ctrl+C stops it.");
}
