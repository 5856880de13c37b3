// What the page's tests and benchmark share: a plain static server on the
// loopback, as any host would be (no special headers), and Debian's
// Chromium headless with a fresh profile.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".webmanifest": "application/manifest+json",
                ".png": "image/png", ".ico": "image/vnd.microsoft.icon" };

// routes: URL prefix to folder, longest first; returns the server and its origin.
export async function serve(routes) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const prefix = Object.keys(routes).find(p => name.startsWith(p));
    const root = prefix ? routes[prefix] : null;
    const rest = root ? name.slice(prefix.length) : "";
    const file = root ? path.join(root, rest === "" ? "index.html" : rest) : "";
    if (!root || !file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                              "Content-Length": fs.statSync(file).size });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}/` };
}

// Chromium with the flags a test run wants; root needs --no-sandbox.
export async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vpc-chromium-"));
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  try {
    const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args,
                                             timeout: 60000 });
    return { browser, profile };
  } catch (e) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw e;
  }
}

// A PNG's pixels (RGBA), decoded by the browser.
export async function pngPixels(page, url) {
  return Buffer.from(await page.evaluate(async url => {
    const image = new Image();
    await new Promise(resolve => { image.onload = resolve; image.src = url; });
    const c = document.createElement("canvas");
    c.width = image.width;
    c.height = image.height;
    const g = c.getContext("2d");
    g.drawImage(image, 0, 0);
    return Array.from(g.getImageData(0, 0, c.width, c.height).data);
  }, url));
}
