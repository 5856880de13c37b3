// The screen's size and drawing. It takes the largest 4:3 area the page's
// controls leave, fitted again whenever that room changes (the window, the
// bar growing under a note, a phone turned, full screen), so that it is
// never cut and never wider than the page. ?scale= takes VPC_SCALE's words:
// sharp (the default) blows the picture up by whole pixels to at least the
// size shown and lets the browser's smoothing take it down the rest, one
// blended row or column at most between two pixels; integer shows whole
// multiples of 640x480 only, unsmoothed; fit smooths all the way.
"use strict";

window.VpcScreen = (function () {
  const Width = 640, Height = 350;
  const Words = ["sharp", "integer", "fit"];
  const asked = (new URLSearchParams(location.search).get("scale") || "sharp").toLowerCase();
  // A word not understood stops the module with the settings' own line;
  // the page draws nothing more than the default would meanwhile.
  const scale = Words.includes(asked) ? asked : "sharp";
  const canvas = document.getElementById("screen");
  const box = document.getElementById("screen-box");
  const context = canvas.getContext("2d");
  // The machine's picture as it comes, 640x350; the canvas holds it blown up.
  const source = document.createElement("canvas");
  source.width = Width;
  source.height = Height;
  const sourceContext = source.getContext("2d");

  function paint() {
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, canvas.width, canvas.height);
  }

  // The size shown (CSS pixels) for a room of width x height.
  function shownSize(width, height) {
    const whole = Math.floor(Math.min(width / 640, height / 480));
    if (scale === "integer" && whole >= 1) return [640 * whole, 480 * whole];
    const w = Math.max(1, Math.floor(Math.min(width, height * 4 / 3)));
    return [w, Math.max(1, Math.floor(w * 3 / 4))];
  }

  // The canvas's own pixels: for sharp the smallest whole multiple of the
  // picture in each direction that covers the size shown on the device, so
  // that smoothing only ever shrinks it; otherwise the picture itself.
  function storeSize(width, height) {
    if (scale !== "sharp") return [Width, Height];
    const ratio = window.devicePixelRatio || 1;
    return [Width * Math.max(1, Math.ceil(Math.round(width * ratio) / Width)),
            Height * Math.max(1, Math.ceil(Math.round(height * ratio) / Height))];
  }

  function fit() {
    const room = [box.clientWidth, box.clientHeight];
    if (room[0] <= 0 || room[1] <= 0) return;
    const [width, height] = shownSize(room[0], room[1]);
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    canvas.style.imageRendering = scale === "integer" ? "pixelated" : "auto";
    const [storeWidth, storeHeight] = storeSize(width, height);
    if (canvas.width !== storeWidth || canvas.height !== storeHeight) {
      canvas.width = storeWidth;
      canvas.height = storeHeight;
      paint();
    }
    window.dispatchEvent(new CustomEvent("vpc-screen-fitted", { detail: { width, height, room } }));
  }

  // The box's size never depends on the canvas (it takes what the bar
  // leaves and hides what overflows), so fitting never moves it again.
  if (window.ResizeObserver) {
    const observer = new ResizeObserver(() => fit());
    observer.observe(box);
    const bar = document.getElementById("bar");
    if (bar) observer.observe(bar);
  }
  window.addEventListener("resize", fit);
  window.addEventListener("orientationchange", fit);
  document.addEventListener("fullscreenchange", fit);
  // A zoom changes the device's pixels per CSS pixel, and so sharp's store.
  (function watchRatio() {
    if (!window.matchMedia) return;
    const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const again = () => { fit(); watchRatio(); };
    if (query.addEventListener) query.addEventListener("change", again, { once: true });
  })();
  fit();

  return {
    scale,
    // The machine's 640x350 picture (an ImageData) onto the screen.
    draw(picture) {
      sourceContext.putImageData(picture, 0, 0);
      paint();
    },
    // For a change of the page's layout no observer sees.
    fit,
  };
})();
