// F12's picture and F11's recording in the page, as the window makes them.
import fs from "node:fs";
import path from "node:path";
import { Patience, differingPixels, press, screenshotPixels, sleep, waitForText,
         waitUntilReading } from "./pagekit.mjs";

// A download's file once it is complete in dir.
async function downloaded(dir, pattern) {
  const deadline = Date.now() + Patience;
  while (Date.now() < deadline) {
    const names = fs.readdirSync(dir).filter(n => pattern.test(n));
    if (names.length) {
      await sleep(200);
      return fs.readFileSync(path.join(dir, names[0]));
    }
    await sleep(100);
  }
  throw new Error(`no download like ${pattern}: ${fs.readdirSync(dir).join(", ") || "none"}`);
}

async function downloadsInto(kit, page) {
  const dir = fs.mkdtempSync(path.join(kit.profile, "downloads-"));
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir });
  return dir;
}

// IHDR's fields: width, height, bit depth, colour type.
function pngHead(bytes) {
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20), bytes[24], bytes[25]];
}

export async function run(kit) {
  await kit.test("F12's picture is a PNG of the window's kind and the screen's pixels", async keep => {
    const page = keep(await kit.open());
    const dir = await downloadsInto(kit, page);
    await waitForText(page, "from the makers of its programs");
    await waitUntilReading(page);
    await page.keyboard.press("F12");
    const png = await downloaded(dir, /^vpc-.*\.png$/);
    const nativePath = path.join(kit.profile, "native-head.png");
    const pixels = await kit.nativePixels(page, "TESSARIN.EXE", ["wait from the makers of its programs"]);
    fs.copyFileSync(path.join(kit.profile, "native.png"), nativePath);
    const native = fs.readFileSync(nativePath);
    if (pngHead(png).join() !== pngHead(native).join())
      throw new Error(`the PNG is ${pngHead(png).join("x")}, the window's ${pngHead(native).join("x")}`);
    if (png.length > native.length * 2) throw new Error(`${png.length} bytes where the window's are ${native.length}`);
    const shown = await kit.pngPixelsOf(page, png);
    const differ = differingPixels(shown, pixels);
    if (differ !== 0) throw new Error(`${differ} pixels differ from the native screen`);
  });

  await kit.test("F11's recording downloads as a GIF whose last frame is the last screen", async keep => {
    const page = keep(await kit.open());
    const dir = await downloadsInto(kit, page);
    await waitForText(page, "from the makers of its programs");
    await waitUntilReading(page);
    await page.keyboard.press("F11");
    await sleep(300);
    await press(page, "ArrowRight", "Enter"); // the Run menu
    await waitForText(page, "Vortle");
    await sleep(300);
    await waitUntilReading(page);
    const last = await screenshotPixels(page); // 640x350, the screen as the recording ends
    await page.click("#record");
    const gif = await downloaded(dir, /^vpc-.*\.gif$/);
    if (gif.subarray(0, 6).toString("latin1") !== "GIF89a") throw new Error("the download is no GIF");
    const decoded = await page.evaluate(async bytes => {
      const decoder = new ImageDecoder({ data: new Uint8Array(bytes), type: "image/gif" });
      await decoder.tracks.ready;
      const frames = decoder.tracks.selectedTrack.frameCount;
      const { image } = await decoder.decode({ frameIndex: frames - 1 });
      const c = document.createElement("canvas");
      c.width = image.displayWidth;
      c.height = image.displayHeight;
      c.getContext("2d").drawImage(image, 0, 0);
      return { frames, width: c.width, height: c.height,
               pixels: Array.from(c.getContext("2d").getImageData(0, 0, c.width, c.height).data) };
    }, Array.from(gif));
    if (decoded.frames < 2) throw new Error(`${decoded.frames} frames for two screens`);
    if (decoded.width !== 640 || decoded.height !== 480)
      throw new Error(`the recording is ${decoded.width}x${decoded.height}, not 4:3's 640x480`);
    // At 4:3 row y shows the machine's row y*350/480.
    let differ = 0;
    for (let y = 0; y < 480; ++y)
      for (let x = 0; x < 640; ++x) {
        const a = (y * 640 + x) * 4, b = (Math.floor(y * 350 / 480) * 640 + x) * 4;
        if (decoded.pixels[a] !== last[b] || decoded.pixels[a + 1] !== last[b + 1] || decoded.pixels[a + 2] !== last[b + 2]) ++differ;
      }
    if (differ !== 0) throw new Error(`${differ} pixels of the last frame differ from the last screen`);
    const noted = await page.$eval("#note", e => e.textContent);
    if (!/^Recording vpc-.*\.gif downloaded$/.test(noted)) throw new Error(`the note says "${noted}"`);
  });
}
