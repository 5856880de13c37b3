// The page without a network: its worker (sw.js) keeps one build's files,
// so that after a visit the page starts offline and can be installed as an
// app. Served from a file:// URL or a plain-HTTP host other than this
// machine, a browser has no workers and the page runs as before.
(function () {
  "use strict";
  if (!("serviceWorker" in navigator) || !window.isSecureContext) return;

  // A new build's worker takes over once it holds all of its files. A page
  // that has its files loaded runs on; one still loading them starts again
  // from the new build rather than run half of each.
  const startedUnder = navigator.serviceWorker.controller;
  navigator.serviceWorker.addEventListener("controllerchange", () => {
    if (startedUnder && !(window.Module && Module.calledRun)) location.reload();
  });

  // After the page's own downloads, not competing with them.
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js").catch(e => console.warn("The page's files are not kept offline: " + e.message));
  });
})();
