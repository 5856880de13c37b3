import puppeteer from "puppeteer-core";
const url = process.argv[2];
const browser = await puppeteer.launch({executablePath: "/usr/bin/chromium", headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"]});
const page = await browser.newPage();
page.on("console", m => console.log("console:", m.text()));
page.on("pageerror", e => console.log("pageerror:", e.message));
await page.goto(url);
await new Promise(r => setTimeout(r, 3000));
console.log(await page.evaluate(() => document.getElementById("line").textContent + "|" + (window.Module && Module.vpcFrames)));
await page.screenshot({path: "/tmp/web-smoke.png"});
await browser.close();
