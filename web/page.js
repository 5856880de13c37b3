// The page's script: settings from the URL, drive A: and the user's files,
// the canvas, keys, downloads. The machine itself is the module's.
"use strict";

(function () {
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d");
  const picture = context.createImageData(640, 350);
  const lineSpan = document.getElementById("line");
  const noteSpan = document.getElementById("note");
  const filesSpan = document.getElementById("files");
  const userDir = "/user";
  let started = false;
  let failed = false;

  // A setting's message names the URL's word the user wrote, not the variable.
  function showLine(text) {
    lineSpan.textContent = text.replace(/VPC_(PROGRAM|SEED|SPEED|ADAPTER|MEMORY)=/g,
                                        (_, word) => word.toLowerCase() + "=");
  }
  function note(text) { noteSpan.textContent = text; }

  // The page's own failure replaces the screen with words, never a blank page.
  function fail(message) {
    if (failed) return;
    failed = true;
    const box = document.getElementById("screen-box");
    box.textContent = "The page stopped: " + message;
    box.style.color = "#ff5555";
    box.style.padding = "2em";
  }
  window.addEventListener("error", e => fail(e.message || String(e.error)));
  window.addEventListener("unhandledrejection", e => fail(String(e.reason)));

  // The URL's settings, as the VPC_ variables natively.
  const query = new URLSearchParams(location.search);
  const settings = { program: "VPC_PROGRAM", seed: "VPC_SEED", speed: "VPC_SPEED",
                     adapter: "VPC_ADAPTER", memory: "VPC_MEMORY" };

  function stamp() {
    const d = new Date(), two = n => String(n).padStart(2, "0");
    return d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + "-" +
           two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
  }

  function download(blob, name) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  // One hand-over to the browser's storage at a time, in the order asked;
  // each resolves with its error or null.
  let storageQueue = Promise.resolve();
  function syncStorage(populate) {
    const done = storageQueue.then(() => new Promise(resolve => FS.syncfs(populate, error => resolve(error || null))));
    storageQueue = done;
    return done;
  }

  // What the page itself put on the drive (an upload), and what a program
  // changed without a close (an erased file), goes to the storage soon after.
  function keepUserFiles() {
    syncStorage(false).then(error => {
      if (error) showLine("vpc: your files could not be kept in the browser's storage: " + error);
      listUserFiles();
    });
  }

  // A program's file on drive C: is closed once the storage holds it. Storage
  // that is full or refused fails the close, which the program reports, and
  // the drive is given back what the storage holds: the old file as it was,
  // no new one that would be gone at the next visit.
  function onUserDrive(hostPath) {
    try { return FS.lookupPath(hostPath).node.mount.type === IDBFS; } catch (e) { return true; }
  }
  async function keepFile(hostPath) {
    if (!onUserDrive(hostPath)) return true;
    const error = await syncStorage(false);
    if (error) await syncStorage(true);
    listUserFiles();
    return !error;
  }

  let listed = "";
  function listUserFiles() {
    let names = [];
    try { names = FS.readdir(userDir).filter(n => n !== "." && n !== ".." && n !== ".seeded"); }
    catch (e) { return; }
    const key = names.join("/");
    if (key === listed) return;
    listed = key;
    filesSpan.textContent = names.length ? "Your files: " : "";
    for (const name of names) {
      const a = document.createElement("a");
      a.href = "#";
      a.textContent = name;
      a.title = "Download " + name;
      a.addEventListener("click", e => {
        e.preventDefault();
        download(new Blob([FS.readFile(userDir + "/" + name)]), name);
      });
      filesSpan.appendChild(a);
    }
  }

  function startStorage() {
    ENV.VPC_DISK = "/disk";
    ENV.VPC_DISPLAY = "headless";
    for (const [word, variable] of Object.entries(settings))
      if (query.has(word)) ENV[variable] = query.get(word);
    FS.mkdir(userDir);
    FS.mount(IDBFS, {}, userDir);
    addRunDependency("user-files");
    FS.syncfs(true, error => {
      if (error) showLine("vpc: the browser's storage is not available, your files last only this visit: " + error);
      // A first visit finds the sample setups on its own drive, as an install does.
      try { FS.stat(userDir + "/.seeded"); } catch (e) {
        for (const name of FS.readdir("/disk"))
          if (name.endsWith(".VTL")) FS.writeFile(userDir + "/" + name, FS.readFile("/disk/" + name));
        FS.writeFile(userDir + "/.seeded", "");
      }
      FS.chdir(userDir);
      listUserFiles();
      removeRunDependency("user-files");
    });
  }

  // 4:3, a whole multiple of 640x480 where the room allows, else the biggest fit.
  function fitCanvas() {
    const box = document.getElementById("screen-box");
    const w = box.clientWidth, h = box.clientHeight;
    let scale = Math.floor(Math.min(w / 640, h / 480));
    let width = 640 * scale, height = 480 * scale;
    if (scale < 1) {
      width = Math.min(w, h * 4 / 3);
      height = width * 3 / 4;
    }
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
  }
  window.addEventListener("resize", fitCanvas);
  document.addEventListener("fullscreenchange", fitCanvas);
  fitCanvas();

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  document.getElementById("full").addEventListener("click", () => { toggleFullScreen(); canvas.focus(); });

  // The bell: a short tone, only once the user has pressed a key.
  let audio = null, bells = 0;
  function ring() {
    if (!audio) return;
    const tone = audio.createOscillator(), gain = audio.createGain();
    tone.frequency.value = 800;
    gain.gain.value = 0.1;
    tone.connect(gain).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.12);
  }

  // A frame is asked for when the program has run (at each of its turns),
  // and for the next change of the blink or cursor; an idle screen asks for
  // none, and a hidden tab draws nothing.
  let frameAsked = false, phaseTimer = null;
  function askFrame() {
    if (frameAsked || failed) return;
    frameAsked = true;
    requestAnimationFrame(frame);
  }
  document.addEventListener("visibilitychange", () => { if (!document.hidden) askFrame(); });

  function frame(now) {
    frameAsked = false;
    if (!started || failed || document.hidden) return;
    const at = Module._vpc_canvas_frame(now);
    const phaseIn = Module._vpc_canvas_next_phase_ms(now);
    if (phaseIn >= 0 && !phaseTimer)
      phaseTimer = setTimeout(() => { phaseTimer = null; askFrame(); }, Math.max(1, phaseIn));
    if (at) {
      picture.data.set(HEAPU8.subarray(at, at + 640 * 350 * 4));
      context.putImageData(picture, 0, 0);
      Module.vpcFrames = (Module.vpcFrames || 0) + 1;
      Module.vpcLastFrameAt = performance.now();
    }
    const rung = Module._vpc_canvas_bells();
    if (rung !== bells) { bells = rung; ring(); }
  }

  // The F12 picture: what the window's F12 writes, as a PNG download.
  function screenshotBlob() {
    const at = Module._vpc_canvas_screenshot();
    const shot = document.createElement("canvas");
    shot.width = 640;
    shot.height = 350;
    const c = shot.getContext("2d"), image = c.createImageData(640, 350);
    image.data.set(HEAPU8.subarray(at, at + 640 * 350 * 4));
    c.putImageData(image, 0, 0);
    return new Promise(resolve => shot.toBlob(resolve, "image/png"));
  }

  function withString(text, use) {
    const size = lengthBytesUTF8(text) + 1, at = _malloc(size);
    stringToUTF8(text, at, size);
    try { return use(at); } finally { _free(at); }
  }

  const Kind = { None: 0, Word: 1, Break: 2, Screenshot: 3, FullScreen: 4 };
  document.addEventListener("keydown", e => {
    if (!started || failed) return;
    if (!audio && window.AudioContext) audio = new AudioContext();
    const modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
      (e.getModifierState("AltGraph") ? 8 : 0) | (e.getModifierState("NumLock") ? 16 : 0) |
      (e.getModifierState("CapsLock") ? 32 : 0);
    const kind = withString(e.code, code => withString(e.key, key =>
      Module._vpc_canvas_key(code, key, modifiers)));
    if (kind === Kind.None) return;
    // Keys the programs read are theirs: no scrolling, no help page.
    e.preventDefault();
    if (kind === Kind.Screenshot)
      screenshotBlob().then(blob => { const name = "vpc-" + stamp() + ".png"; download(blob, name); note("Screenshot " + name + " downloaded"); });
    if (kind === Kind.FullScreen) toggleFullScreen();
    keepUserFilesSoon();
  });

  let keepTimer = null;
  function keepUserFilesSoon() {
    if (keepTimer) return;
    keepTimer = setTimeout(() => { keepTimer = null; keepUserFiles(); }, 1000);
  }

  document.getElementById("upload").addEventListener("change", e => {
    const file = e.target.files[0];
    if (!file) return;
    // A DOS name: 8.3, upper case, as DOS would have made it.
    const dot = file.name.lastIndexOf(".");
    const stem = (dot > 0 ? file.name.slice(0, dot) : file.name).replace(/[^A-Za-z0-9_\-]/g, "").slice(0, 8);
    const ext = dot > 0 ? file.name.slice(dot + 1).replace(/[^A-Za-z0-9_\-]/g, "").slice(0, 3) : "";
    const name = (stem + (ext ? "." + ext : "")).toUpperCase();
    if (!stem) { showLine("vpc: " + file.name + " has no name DOS could give it"); return; }
    file.arrayBuffer().then(bytes => {
      FS.writeFile(userDir + "/" + name, new Uint8Array(bytes));
      note(file.name + " is on drive C: as " + name);
      keepUserFiles();
    });
    e.target.value = "";
    canvas.focus();
  });

  window.Module = {
    preRun: [startStorage],
    print: text => console.log(text),
    printErr: text => console.warn(text),
    onRuntimeInitialized: () => { started = true; canvas.focus(); askFrame(); },
    vpcTurn: () => askFrame(),
    onAbort: what => fail(String(what)),
    vpcShowLine: showLine,
    vpcKeepFile: keepFile,
    vpcPrinted: text => {
      const name = "printout-" + stamp() + ".txt";
      download(new Blob([text], { type: "text/plain;charset=utf-8" }), name);
      note("Printed: " + name + " is in your downloads");
    },
    // For the page's tests: the F12 picture as a data URL, the user's files kept now.
    vpcScreenshotDataUrl: () => screenshotBlob().then(blob => new Promise(resolve => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.readAsDataURL(blob);
    })),
    vpcScreenText: () => {
      const at = Module._vpc_canvas_text();
      let text = "";
      for (let i = at; HEAPU8[i]; ++i) text += String.fromCharCode(HEAPU8[i]);
      return text;
    },
    vpcReading: () => Module._vpc_canvas_reading() !== 0,
    vpcGraphics: () => Module._vpc_canvas_graphics() !== 0,
    vpcKeepUserFiles: () => syncStorage(false),
  };
  // Programs write only in answer to keys, each followed by a keeping; a
  // page going away keeps what is left.
  document.addEventListener("visibilitychange", () => { if (started && document.hidden) keepUserFiles(); });
  window.addEventListener("pagehide", () => { if (started) keepUserFiles(); });
})();
