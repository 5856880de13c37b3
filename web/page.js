// The page's script: settings from the URL, drive A: and the user's files,
// the canvas, keys, downloads. The machine itself is the module's.
"use strict";

(function () {
  const canvas = document.getElementById("screen");
  const picture = new ImageData(640, 350);
  const lineSpan = document.getElementById("line");
  const noteSpan = document.getElementById("note");
  const filesSpan = document.getElementById("files");
  const userDir = "/user";
  let started = false;
  // Drive C: and the module's own functions exist only once it has started.
  let markStarted = null;
  const whenStarted = new Promise(resolve => (markStarted = resolve));
  let failed = false;

  // A setting's message names the URL's word the user wrote, not the variable.
  function showLine(text) {
    lineSpan.textContent = text.replace(/VPC_(PROGRAM|SEED|SPEED|ADAPTER|MEMORY|SCALE)=/g,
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
                     adapter: "VPC_ADAPTER", memory: "VPC_MEMORY", scale: "VPC_SCALE" };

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

  // Drive C: is one for every tab of this origin: the browser's storage
  // (IndexedDB) holds each file under its path, and each tab's drive is a
  // copy in memory. A close, an erase or a rename changes that one entry,
  // under a lock of its name, and tells the other tabs, which take the
  // change into their copy; nothing is ever removed from the storage for
  // not being in a tab's copy. Without a storage the drive lasts only this
  // visit, which one line says. The entries keep the layout Emscripten's
  // IDBFS gave them, so the files of earlier visits are still there.
  const DbName = userDir, DbVersion = 21, StoreName = "FILE_DATA";
  const FileMode = 0o100666;
  const PendingPrefix = ".vpc-save-";
  const SizeLimit = 1024 * 1024;
  let db = null;
  const tab = Math.random().toString(36).slice(2);
  const channel = window.BroadcastChannel ? new BroadcastChannel("vpc-drive") : null;
  // Which change of each path this copy holds: [time, tab], the later wins.
  const versions = new Map();
  const later = (a, b) => !b || a[0] > b[0] || (a[0] === b[0] && a[1] > b[1]);

  function storageLine(reason) {
    showLine("vpc: the browser's storage is not available, your files last only this visit: " + reason);
  }

  function openStorage() {
    return new Promise(resolve => {
      if (!window.indexedDB) return resolve("this browser has no IndexedDB");
      let request;
      try { request = indexedDB.open(DbName, DbVersion); } catch (e) { return resolve(String(e.message || e)); }
      request.onupgradeneeded = () => {
        const base = request.result;
        const store = base.objectStoreNames.contains(StoreName) ? request.transaction.objectStore(StoreName)
                                                                : base.createObjectStore(StoreName);
        if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
      };
      request.onsuccess = () => {
        db = request.result;
        db.onversionchange = () => db.close();
        resolve(null);
      };
      request.onerror = () => resolve(String(request.error && request.error.message || "refused"));
      request.onblocked = () => resolve("another page holds the storage in an older form");
    });
  }

  // One transaction's work; resolves with true once the storage holds it,
  // false for every other end (an error, an abort, a full storage).
  function transact(mode, work) {
    return new Promise(resolve => {
      let transaction = null;
      try {
        transaction = db.transaction(StoreName, mode);
        transaction.oncomplete = () => resolve(true);
        transaction.onerror = () => resolve(false);
        transaction.onabort = () => resolve(false);
        work(transaction.objectStore(StoreName));
      } catch (e) {
        try { if (transaction) transaction.abort(); } catch (ignored) {}
        resolve(false);
      }
    });
  }

  function withLock(path, work) {
    if (!navigator.locks) return work();
    return navigator.locks.request("vpc-drive:" + path, () => work());
  }

  // Puts contents (null: removes) at each path, all or none, and tells the
  // other tabs; true once the storage holds it. The change's time follows
  // the stored one's, so that every tab orders the changes as the storage
  // took them. The copy ends as this change made it, whatever another
  // tab's earlier change brought it while this one waited.
  function change(entries) {
    const paths = entries.map(e => e[0]).sort();
    const locked = paths.reduceRight((inner, path) => () => withLock(path, inner), async () => {
      let version = null;
      const taken = await transact("readwrite", store => {
        let time = Date.now(), asked = entries.length;
        for (const [path] of entries) {
          const get = store.get(path);
          get.onsuccess = () => {
            const before = get.result && get.result.timestamp instanceof Date ? get.result.timestamp.getTime() : 0;
            time = Math.max(time, before + 1);
            if (--asked) return;
            version = [time, tab];
            try {
              for (const [path, contents] of entries) {
                if (contents) store.put({ timestamp: new Date(time), mode: FileMode, contents }, path);
                else store.delete(path);
              }
            } catch (e) {
              try { store.transaction.abort(); } catch (ignored) {}
            }
          };
        }
      });
      if (taken) {
        for (const [path, contents] of entries) {
          versions.set(path, version);
          putInCopy(path, contents);
        }
        if (channel) channel.postMessage({ entries, version });
      }
      return taken;
    });
    return locked();
  }

  function readEntry(path) {
    return new Promise(resolve => {
      let request = null;
      transact("readonly", store => { request = store.get(path); })
        .then(done => resolve(done ? { entry: request.result || null } : null));
    });
  }

  // The copy's file at path made contents (null: gone); a file open in a
  // program keeps what it had, as a file renamed over does.
  function putInCopy(path, contents) {
    if (!contents) {
      try { FS.unlink(path); } catch (e) {}
      return;
    }
    const slash = path.lastIndexOf("/");
    FS.mkdirTree(path.slice(0, slash));
    const temporary = path.slice(0, slash + 1) + ".vpc-copy-" + tab;
    FS.writeFile(temporary, contents);
    FS.rename(temporary, path);
  }

  // After a failed change the copy is given back what the storage holds
  // (nothing, when even reading it fails: never a file it does not keep).
  async function takeBack(paths) {
    for (const path of paths) {
      const read = await readEntry(path);
      putInCopy(path, read && read.entry && read.entry.contents);
    }
  }

  if (channel) channel.onmessage = e => {
    const { entries, version } = e.data;
    for (const [path, contents] of entries) {
      if (!later(version, versions.get(path))) continue;
      versions.set(path, version);
      putInCopy(path, contents);
    }
    listUserFiles();
  };

  function driveCPath(hostPath) {
    const full = hostPath.startsWith("/") ? hostPath : FS.cwd() + "/" + hostPath;
    const path = full.replace(/\/\.?(?=\/|$)/g, "");
    return path.startsWith(userDir + "/") ? path : null;
  }

  // A program's file on drive C: is closed once the storage holds it.
  // Storage that is full or refused fails the close, which the program
  // reports, and the drive is given back what the storage holds: the old
  // file as it was, no new one that would be gone at the next visit.
  async function keepFile(hostPath) {
    const path = driveCPath(hostPath);
    if (!path || !db) return listUserFiles(), true;
    const taken = await change([[path, FS.readFile(path)]]);
    if (!taken) await takeBack([path]);
    listUserFiles();
    return taken;
  }
  async function forgetFile(hostPath) {
    const path = driveCPath(hostPath);
    if (!path || !db) return listUserFiles(), true;
    const taken = await change([[path, null]]);
    if (!taken) await takeBack([path]);
    listUserFiles();
    return taken;
  }
  async function renameFile(fromHostPath, toHostPath) {
    const from = driveCPath(fromHostPath), to = driveCPath(toHostPath);
    let entries = [];
    if (from) entries.push([from, null]);
    if (to) entries.push([to, FS.readFile(to)]);
    if (!entries.length || !db) return listUserFiles(), true;
    const taken = await change(entries);
    if (!taken) await takeBack(entries.map(e => e[0]));
    listUserFiles();
    return taken;
  }

  function userNames() {
    try { return FS.readdir(userDir).filter(n => !n.startsWith(".")); } catch (e) { return []; }
  }

  let listed = "";
  function listUserFiles() {
    const names = userNames();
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
      const erase = document.createElement("button");
      erase.type = "button";
      erase.className = "delete";
      erase.textContent = "\u00d7";
      erase.title = "Delete " + name;
      erase.addEventListener("click", () => deleteUserFile(name));
      filesSpan.append(a, erase);
    }
  }

  async function deleteUserFile(name) {
    if (!window.confirm("Delete " + name + " from drive C:?")) return;
    const path = userDir + "/" + name;
    if (db && !(await change([[path, null]]))) {
      showLine("vpc: " + name + " could not be deleted: the browser's storage refused");
      await takeBack([path]);
    } else {
      if (!db) putInCopy(path, null);
      note(name + " is deleted");
    }
    listUserFiles();
    canvas.focus();
  }

  // The copy of drive C: from the storage, without the leftovers of a save
  // a reload cut off (removed, as a native start removes them), and on a
  // first visit the sample setups, as an install gives them.
  async function loadDrive() {
    let entries = [];
    let request = null;
    if (await transact("readonly", store => { request = store.openCursor(); entries = []; request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return;
      entries.push([String(cursor.key), cursor.value]);
      cursor.continue();
    }; })) {
      const leftovers = [];
      for (const [path, value] of entries) {
        if (!path.startsWith(userDir + "/") || !value || !value.contents) continue;
        if (path.slice(path.lastIndexOf("/") + 1).startsWith(PendingPrefix)) { leftovers.push(path); continue; }
        putInCopy(path, value.contents);
        versions.set(path, [value.timestamp instanceof Date ? value.timestamp.getTime() : 0, ""]);
      }
      if (leftovers.length) await transact("readwrite", store => leftovers.forEach(p => store.delete(p)));
    }
    try { FS.stat(userDir + "/.seeded"); } catch (e) {
      const seeds = [];
      for (const name of FS.readdir("/disk"))
        if (name.endsWith(".VTL")) seeds.push([userDir + "/" + name, FS.readFile("/disk/" + name)]);
      seeds.push([userDir + "/.seeded", new Uint8Array(0)]);
      for (const [path, contents] of seeds) putInCopy(path, contents);
      if (db) await change(seeds);
    }
  }

  function startStorage() {
    ENV.VPC_DISK = "/disk";
    ENV.VPC_DISPLAY = "headless";
    for (const [word, variable] of Object.entries(settings))
      if (query.has(word)) ENV[variable] = query.get(word);
    FS.mkdir(userDir);
    addRunDependency("user-files");
    openStorage().then(async error => {
      if (error) storageLine(error);
      else await loadDrive();
      FS.chdir(userDir);
      listUserFiles();
      removeRunDependency("user-files");
    }).catch(e => fail(String(e)));
  }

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
      VpcScreen.draw(picture);
      Module.vpcFrames = (Module.vpcFrames || 0) + 1;
      Module.vpcLastFrameAt = performance.now();
    }
    const rung = Module._vpc_canvas_bells();
    if (rung !== bells) { bells = rung; ring(); }
  }

  // The F12 picture: what the window's F12 writes, a PNG of 8-bit RGB at
  // the screenshot aspect. The module filters the rows as a PNG encoder
  // does; the browser's own deflate makes them the zlib stream.
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    for (let k = 0; k < 8; ++k) n = n & 1 ? 0xEDB88320 ^ (n >>> 1) : n >>> 1;
    return n >>> 0;
  });
  function pngChunk(type, data) {
    const chunk = new Uint8Array(12 + data.length), view = new DataView(chunk.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; ++i) chunk[4 + i] = type.charCodeAt(i);
    chunk.set(data, 8);
    let crc = 0xFFFFFFFF;
    for (let i = 4; i < 8 + data.length; ++i) crc = crcTable[(crc ^ chunk[i]) & 0xFF] ^ (crc >>> 8);
    view.setUint32(8 + data.length, (crc ^ 0xFFFFFFFF) >>> 0);
    return chunk;
  }
  async function screenshotBlob() {
    const height = Module._vpc_canvas_screenshot_height(), at = Module._vpc_canvas_screenshot_rows();
    const rows = HEAPU8.slice(at, at + height * (1 + 640 * 3));
    const zlib = await new Response(new Blob([rows]).stream().pipeThrough(new CompressionStream("deflate"))).arrayBuffer();
    const header = new Uint8Array(13), view = new DataView(header.buffer);
    view.setUint32(0, 640);
    view.setUint32(4, height);
    header.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB, deflate, adaptive filters, not interlaced
    const signature = new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);
    return new Blob([signature, pngChunk("IHDR", header), pngChunk("IDAT", new Uint8Array(zlib)),
                     pngChunk("IEND", new Uint8Array(0))], { type: "image/png" });
  }

  // F11 (or the button): a recording of the screen as the window's F11
  // makes one, the same frames, delays and budget, stepped by a timer of
  // the page; downloaded when it stops, or when it reaches its length.
  const recordButton = document.getElementById("record");
  let recordTimer = null;
  function recordTurn() {
    recordTimer = null;
    const wait = Module._vpc_canvas_record_turn(performance.now());
    if (wait === -2) return recordingDone(" (it reached its length of " + Module._vpc_canvas_record_minutes() + " minutes)");
    if (wait >= 0) recordTimer = setTimeout(recordTurn, wait);
  }
  function recordingDone(why) {
    if (recordTimer) clearTimeout(recordTimer);
    recordTimer = null;
    recordButton.textContent = "Record";
    const at = Module._vpc_canvas_record_file(), size = Module._vpc_canvas_record_size();
    const name = "vpc-" + stamp() + ".gif";
    download(new Blob([HEAPU8.slice(at, at + size)], { type: "image/gif" }), name);
    Module._vpc_canvas_record_forget();
    note("Recording " + name + " downloaded" + why);
  }
  function toggleRecording() {
    if (!started || failed) return;
    if (Module._vpc_canvas_recording()) {
      Module._vpc_canvas_record_stop(performance.now());
      return recordingDone("");
    }
    if (!Module._vpc_canvas_record_start(performance.now())) return;
    recordButton.textContent = "Stop recording";
    note("Recording: F11 or Stop recording ends it and downloads the GIF");
    recordTurn();
  }
  recordButton.addEventListener("click", () => { toggleRecording(); canvas.focus(); });

  function withString(text, use) {
    const size = lengthBytesUTF8(text) + 1, at = _malloc(size);
    stringToUTF8(text, at, size);
    try { return use(at); } finally { _free(at); }
  }

  // One key, from the keyboard or from the page's own keys (touch.js), by
  // the browser's code and key names; modifiers: bits shift 1, ctrl 2,
  // alt 4, AltGr 8, NumLock 16, CapsLock 32. Returns the key's kind, None
  // for a key no program reads.
  const Kind = { None: 0, Word: 1, Break: 2, Screenshot: 3, FullScreen: 4, Record: 5 };
  function sendKey(code, key, modifiers) {
    if (!started || failed) return Kind.None;
    if (!audio && window.AudioContext) audio = new AudioContext();
    const kind = withString(code, c => withString(key, k => Module._vpc_canvas_key(c, k, modifiers)));
    if (kind === Kind.Screenshot)
      screenshotBlob().then(blob => { const name = "vpc-" + stamp() + ".png"; download(blob, name); note("Screenshot " + name + " downloaded"); });
    if (kind === Kind.FullScreen) toggleFullScreen();
    if (kind === Kind.Record) toggleRecording();
    return kind;
  }
  const modifiersOf = e => (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
    (e.getModifierState("AltGraph") ? 8 : 0) | (e.getModifierState("NumLock") ? 16 : 0) |
    (e.getModifierState("CapsLock") ? 32 : 0);
  // Keys the programs read are theirs: no scrolling, no help page.
  document.addEventListener("keydown", e => {
    if (sendKey(e.code, e.key, modifiersOf(e)) !== Kind.None) e.preventDefault();
  });

  // Files put on drive C: from the host, each named as DOS makes a typed
  // name (upper case, 8.3, cut at the first dot, refused where a character
  // is no DOS name's), asking before one replaces a file there; two of one
  // upload that make one name are kept both.
  function freeName(name) {
    const dot = name.indexOf(".");
    const stem = dot < 0 ? name : name.slice(0, dot), extension = dot < 0 ? "" : name.slice(dot);
    for (let n = 1; n < 1000; ++n) {
      const tail = "~" + n, candidate = stem.slice(0, 8 - tail.length) + tail + extension;
      try { FS.stat(userDir + "/" + candidate); } catch (e) { return candidate; }
    }
    return null;
  }

  const questionSpan = document.getElementById("question");
  function ask(text, answers) {
    return new Promise(resolve => {
      questionSpan.textContent = text + " ";
      for (const [label, answer] of answers) {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = label;
        b.dataset.answer = answer;
        b.addEventListener("click", () => { questionSpan.textContent = ""; resolve(answer); });
        questionSpan.appendChild(b);
      }
    });
  }

  async function putUpload(file, madeThisTime) {
    const limit = SizeLimit / 1024 + " KB";
    if (file.size > SizeLimit)
      return showLine("vpc: " + file.name + " is too big for drive C:, which takes files up to " + limit);
    let name = withString(file.name, at => UTF8ToString(Module._vpc_dos_made_name(at)));
    if (!name) return showLine("vpc: " + file.name + " has no name DOS could give it");
    let there = true;
    try { FS.stat(userDir + "/" + name); } catch (e) { there = false; }
    if (there) {
      const answer = madeThisTime.has(name) ? "both" :
        await ask(name + " is on drive C: already:", [["Replace", "replace"], ["Keep both", "both"], ["Cancel", "cancel"]]);
      if (answer === "cancel") return note(file.name + " is not put on drive C:");
      if (answer === "both") name = freeName(name);
      if (!name) return showLine("vpc: drive C: has no free name for " + file.name);
    }
    madeThisTime.add(name);
    if (!(await putOnDrive(name, new Uint8Array(await file.arrayBuffer()))))
      return showLine("vpc: " + file.name + " could not be put on drive C: the browser's storage is full or refused");
    note(file.name + " is on drive C: as " + name);
  }

  // A new file of the host's on drive C:, kept in the storage; false when
  // the storage refused it (and the drive has it not).
  async function putOnDrive(name, contents) {
    const path = userDir + "/" + name;
    if (db && !(await change([[path, contents]]))) {
      await takeBack([path]);
      listUserFiles();
      return false;
    }
    if (!db) putInCopy(path, contents);
    listUserFiles();
    return true;
  }

  // One upload at a time, so that a question is never left unanswered.
  document.getElementById("upload").addEventListener("change", async e => {
    const input = e.target, files = Array.from(input.files);
    input.value = "";
    input.disabled = true;
    await whenStarted;
    const made = new Set();
    try {
      for (const file of files) await putUpload(file, made);
    } finally {
      input.disabled = false;
    }
    canvas.focus();
  });

  // What the page's other scripts (share.js) use of this one.
  window.vpcPage = { showLine, note, userNames, putOnDrive, withString };

  window.Module = Object.assign(window.Module || {}, {
    preRun: [startStorage],
    print: text => console.log(text),
    printErr: text => console.warn(text),
    onRuntimeInitialized: () => { started = true; markStarted(); canvas.focus(); askFrame(); },
    vpcTurn: () => askFrame(),
    onAbort: what => fail(String(what)),
    vpcShowLine: showLine,
    vpcSendKey: sendKey,
    vpcModifiersOf: modifiersOf,
    vpcKeepFile: keepFile,
    vpcForgetFile: forgetFile,
    vpcRenameFile: renameFile,
    vpcPrinted: text => {
      const name = "printout-" + stamp() + ".txt";
      download(new Blob([text], { type: "text/plain;charset=utf-8" }), name);
      note("Printed: " + name + " is in your downloads");
    },
    // For the page's tests: the F12 picture as a data URL.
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
  });
})();
