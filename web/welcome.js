// The way in and out of the page: its title, the module's loading with how
// many bytes have come, the one command to serve the page when it was
// opened from a file, and a program's end as a calm screen with "Start
// again". Loaded after page.js, it starts the module itself.
"use strict";

(function () {
  const box = document.getElementById("screen-box");
  const canvas = document.getElementById("screen");
  const query = new URLSearchParams(location.search);
  const DiskName = "the disk of Vortle, Frostlin and Tessarin";

  // The title names the program the page starts, as its window would.
  function programTitle(word) {
    const stem = word.replace(/\.[^.]*$/, "").toLowerCase();
    return /^[a-z0-9_-]+$/.test(stem) ? stem[0].toUpperCase() + stem.slice(1) : "Tessarin";
  }
  document.title = programTitle(query.get("program") || "TESSARIN.EXE") + " \u00b7 " + DiskName;

  function overlay(id) {
    const old = document.getElementById(id);
    if (old) old.remove();
    const div = document.createElement("div");
    div.id = id;
    div.className = "over-screen";
    box.appendChild(div);
    return div;
  }

  // From a file the browser refuses the module's own fetches: the page
  // says how to serve this very directory instead of failing on them.
  if (location.protocol === "file:") {
    const path = decodeURIComponent(location.pathname);
    const dir = path.slice(0, path.lastIndexOf("/")) || "/";
    const shown = /^[\w@%+=:,./-]+$/.test(dir) ? dir : "'" + dir.replace(/'/g, "'\\''") + "'";
    const message = overlay("served");
    const lead = document.createElement("p");
    lead.textContent = "This page runs only when a web server serves it. In a terminal, type:";
    const command = document.createElement("code");
    command.textContent = "python3 -m http.server -d " + shown;
    const then = document.createElement("p");
    then.textContent = "then open http://localhost:8000/";
    message.append(lead, command, then);
    canvas.hidden = true;
    return;
  }

  // Loading: the module's WebAssembly (counted here as it streams) and its
  // data file (counted by the module, through setStatus).
  const loading = overlay("loading");
  const words = document.createElement("span");
  const bar = document.createElement("progress");
  loading.append(words, document.createElement("br"), bar);
  const parts = { code: [0, 0], data: [0, 0] };
  const kb = n => Math.round(n / 1024) + " KB";
  function showProgress() {
    const done = parts.code[0] + parts.data[0];
    const total = parts.code[1] && parts.data[1] ? parts.code[1] + parts.data[1] : 0;
    words.textContent = "Loading the disk" + (done ? ": " + kb(done) + (total ? " of " + kb(total) : "") : "\u2026");
    if (total) {
      bar.max = total;
      bar.value = Math.min(done, total);
    } else {
      bar.removeAttribute("value");
    }
  }
  showProgress();

  function counted(response, part) {
    const length = Number(response.headers.get("Content-Length")) || 0;
    parts[part] = [0, length];
    showProgress();
    if (!response.body || !window.ReadableStream) return response;
    const reader = response.body.getReader();
    const stream = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) return controller.close();
        parts[part][0] += value.length;
        if (parts[part][0] > parts[part][1]) parts[part][1] = 0;
        showProgress();
        controller.enqueue(value);
      },
    });
    return new Response(stream, { headers: { "Content-Type": "application/wasm" } });
  }

  const Module = window.Module;
  Module.instantiateWasm = (imports, done) => {
    const url = "vpcdisk.wasm";
    fetch(url, { credentials: "same-origin" }).then(response => {
      if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
      const body = counted(response, "code");
      return WebAssembly.instantiateStreaming ? WebAssembly.instantiateStreaming(body, imports)
                                              : body.arrayBuffer().then(b => WebAssembly.instantiate(b, imports));
    }).then(made => done(made.instance, made.module)).catch(e => {
      if (Module.onAbort) Module.onAbort("the module did not load: " + (e && e.message || e));
    });
    return {};
  };
  const status = Module.setStatus;
  Module.setStatus = text => {
    const m = /\((\d+)\/(\d+)\)/.exec(text || "");
    if (m) {
      parts.data = [Number(m[1]), Number(m[2])];
      showProgress();
    }
    if (status) status(text);
  };
  const initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = () => {
    loading.remove();
    if (initialized) initialized();
  };

  // A program's end: its own words in one line, and the page starts again
  // as it was opened. Every key is the page's now; Enter presses the button.
  Module.vpcEnded = (name, code, broken) => {
    const ended = overlay("ended");
    const line = document.createElement("span");
    line.id = "ended-line";
    line.textContent = broken ? name + " ended by Ctrl+Break." :
      code === 0 ? name + " has ended." : name + " ended with exit code " + code + ".";
    if (broken || code !== 0) line.className = "failure";
    const again = document.createElement("button");
    again.type = "button";
    again.id = "again";
    again.textContent = "Start again";
    again.addEventListener("click", () => location.reload());
    ended.append(line, " ", again);
    canvas.hidden = true;
    window.addEventListener("keydown", e => {
      e.stopImmediatePropagation();
      if (e.key === "Enter" && e.target !== again) {
        e.preventDefault();
        again.click();
      }
    }, true);
    again.focus();
  };

  const script = document.createElement("script");
  script.src = "vpcdisk.js";
  document.body.appendChild(script);
})();
