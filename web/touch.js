// Keys for a screen with no keyboard: a row of the PC keys the programs
// read, with Shift, Ctrl and Alt that latch, and the phone's own keyboard
// for letters and digits. Every key goes the way a physical key goes
// (Module.vpcSendKey, by the browser's code and key names), so a program
// reads the very words a keyboard gives.
"use strict";

(function () {
  const Shift = 1, Ctrl = 2, Alt = 4;
  const canvas = document.getElementById("screen");
  const row = document.getElementById("keys");
  const showButton = document.getElementById("show-keys");

  const style = document.createElement("style");
  style.textContent = `
    #keys { display: flex; flex-direction: column; gap: 3px; padding: 3px 4px; min-width: 0;
            touch-action: pan-x; user-select: none; -webkit-user-select: none; -webkit-touch-callout: none; }
    #keys[hidden] { display: none; }
    #keys .keys-row { display: flex; gap: 3px; overflow-x: auto; overscroll-behavior-x: contain;
                      scrollbar-width: none; }
    #keys .keys-row::-webkit-scrollbar { display: none; }
    #keys button { flex: 1 0 auto; min-width: 2.8em; min-height: 34px; padding: 0 6px; touch-action: pan-x; }
    #keys button.held { background: #555; color: #fff; border-color: #ffff55; }
    #keys button.locked { background: #aa5500; color: #fff; border-color: #ffff55; }
    #show-keys[aria-pressed="true"] { border-color: #ffff55; }
    #screen { touch-action: none; }
    #typing { position: fixed; left: 0; top: 0; width: 1px; height: 1px; padding: 0; border: 0;
              opacity: 0; font-size: 16px; pointer-events: none; caret-color: transparent; }`;
  document.head.appendChild(style);

  // Shift, Ctrl and Alt: a tap holds one for the next key, a second tap
  // locks it until a third.
  const modifiers = new Map(); // bit: "held" or "locked"
  const modifierButtons = new Map();
  function modifierBits() {
    let bits = 0;
    for (const bit of modifiers.keys()) bits |= bit;
    return bits;
  }
  function showModifier(bit) {
    const button = modifierButtons.get(bit), state = modifiers.get(bit);
    button.classList.toggle("held", state === "held");
    button.classList.toggle("locked", state === "locked");
    button.setAttribute("aria-pressed", state ? "true" : "false");
  }
  function tapModifier(bit) {
    const state = modifiers.get(bit);
    if (!state) modifiers.set(bit, "held");
    else if (state === "held") modifiers.set(bit, "locked");
    else modifiers.delete(bit);
    showModifier(bit);
  }

  // A key with the modifiers held for it, which it then lets go.
  function send(code, key, extra = 0) {
    const bits = modifierBits() | extra;
    Module.vpcSendKey(code, bits & Shift && /^[a-z]$/.test(key) ? key.toUpperCase() : key, bits);
    for (const [bit, state] of modifiers)
      if (state === "held") {
        modifiers.delete(bit);
        showModifier(bit);
      }
  }

  // A character the phone's keyboard typed, as the key of a US layout that
  // types it; a letter with marks as its letter's key, anything else on the
  // key beside the left Shift, each giving the character itself where the
  // code page has it, as a physical key of another layout does.
  const layout = new Map();
  for (const [code, plain, shifted] of [
    ["Backquote", "`", "~"], ["Minus", "-", "_"], ["Equal", "=", "+"], ["BracketLeft", "[", "{"],
    ["BracketRight", "]", "}"], ["Backslash", "\\", "|"], ["Semicolon", ";", ":"], ["Quote", "'", "\""],
    ["Comma", ",", "<"], ["Period", ".", ">"], ["Slash", "/", "?"], ["Space", " ", " "],
    ...Array.from("1234567890", (d, i) => ["Digit" + d, d, "!@#$%^&*()"[i]])]) {
    layout.set(shifted, [code, Shift]);
    layout.set(plain, [code, 0]);
  }
  function typeCharacter(c) {
    if (c === "\n" || c === "\r") return send("Enter", "Enter");
    if (layout.has(c)) {
      const [code, shift] = layout.get(c);
      return send(code, c, shift);
    }
    const letter = c.normalize("NFD")[0];
    if (/^[a-zA-Z]$/.test(letter))
      return send("Key" + letter.toUpperCase(), c, letter === letter.toUpperCase() ? Shift : 0);
    send("IntlBackslash", c);
  }

  // The phone's keyboard types into a field no one sees. What the field
  // holds between keys is one blank, so that a Backspace always has
  // something to delete; each change to it (a key, a composition's step, an
  // autocorrection) is sent as the keys that make it from what was sent:
  // a Backspace for each character taken back, then the new ones.
  const Rest = " ";
  const typing = document.createElement("input");
  typing.id = "typing";
  typing.type = "text";
  typing.setAttribute("autocomplete", "off");
  typing.setAttribute("autocorrect", "off");
  typing.setAttribute("autocapitalize", "off");
  typing.setAttribute("spellcheck", "false");
  typing.setAttribute("enterkeyhint", "enter");
  typing.setAttribute("aria-label", "Keys for the program");
  typing.value = Rest;
  document.body.appendChild(typing);
  let sent = Rest, composing = false;

  function rest() {
    typing.value = sent = Rest;
    typing.setSelectionRange(Rest.length, Rest.length);
  }
  function takeTyping() {
    const before = Array.from(sent), now = Array.from(typing.value);
    let same = 0;
    while (same < before.length && same < now.length && before[same] === now[same]) ++same;
    for (let i = same; i < before.length; ++i) send("Backspace", "Backspace");
    for (const c of now.slice(same)) typeCharacter(c);
    sent = typing.value;
    // A composition's text stays until it ends: the keyboard changes it.
    if (!composing) rest();
  }
  typing.addEventListener("input", takeTyping);
  typing.addEventListener("compositionstart", () => { composing = true; });
  typing.addEventListener("compositionend", () => { composing = false; takeTyping(); });
  // A key the phone's keyboard names but gives no code (Enter, Backspace on
  // an empty field, an arrow): the physical key of that name. Keys with a
  // code are a keyboard's and go on to the page's own handler.
  const named = new Set(["Enter", "Backspace", "Tab", "Escape", "Delete", "Insert", "Home", "End",
                         "PageUp", "PageDown", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"]);
  typing.addEventListener("keydown", e => {
    if (e.isComposing || (e.code && e.code !== "Unidentified") || !named.has(e.key)) return;
    e.preventDefault();
    e.stopPropagation();
    send(e.key, e.key, Module.vpcModifiersOf(e));
  });

  // A key of a keyboard (the phone's, when it gives a code, or a physical
  // one) while a modifier of the row is held takes it too.
  const modifierKeys = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock"]);
  window.addEventListener("keydown", e => {
    if (!modifiers.size || e.isComposing || !e.code || e.code === "Unidentified" || modifierKeys.has(e.key))
      return;
    e.preventDefault();
    e.stopPropagation();
    send(e.code, e.key, Module.vpcModifiersOf(e));
  }, true);

  const phoneKeyboardUp = () => document.activeElement === typing;
  function phoneKeyboard(up) {
    if (up) {
      // A composition under way stays the keyboard's.
      if (!composing) rest();
      typing.focus({ preventScroll: true });
    } else {
      typing.blur();
      canvas.focus({ preventScroll: true });
    }
    keyboardButton.classList.toggle("held", up);
    keyboardButton.setAttribute("aria-pressed", up ? "true" : "false");
  }
  typing.addEventListener("blur", () => {
    keyboardButton.classList.remove("held");
    keyboardButton.setAttribute("aria-pressed", "false");
  });

  // The row: a tap never takes the focus, so the phone's keyboard stays up
  // and a physical key still reaches the program.
  function button(label, title, act) {
    const b = document.createElement("button");
    b.type = "button";
    b.tabIndex = -1;
    b.textContent = label;
    b.title = title;
    b.addEventListener("pointerdown", e => e.preventDefault());
    b.addEventListener("mousedown", e => e.preventDefault());
    b.addEventListener("click", e => {
      e.preventDefault();
      act();
      if (!phoneKeyboardUp() && document.activeElement !== canvas) canvas.focus({ preventScroll: true });
    });
    return b;
  }
  const keyButton = (label, code, key, title = label, extra = 0) =>
    button(label, title, () => send(code, key, extra));
  function modifierButton(label, bit) {
    const b = button(label, label + ": held for the next key; tapped twice, until tapped again",
                     () => tapModifier(bit));
    b.dataset.modifier = label;
    b.setAttribute("aria-pressed", "false");
    modifierButtons.set(bit, b);
    return b;
  }
  const keyboardButton = button("abc", "The phone's keyboard, for letters and digits",
                                () => phoneKeyboard(!phoneKeyboardUp()));
  keyboardButton.id = "phone-keyboard";

  const first = document.createElement("div"), second = document.createElement("div");
  first.className = second.className = "keys-row";
  first.append(keyboardButton, keyButton("Esc", "Escape", "Escape"), keyButton("Tab", "Tab", "Tab"),
               keyButton("Enter", "Enter", "Enter"), keyButton("Space", "Space", " "),
               keyButton("\u2190", "ArrowLeft", "ArrowLeft", "Left"), keyButton("\u2191", "ArrowUp", "ArrowUp", "Up"),
               keyButton("\u2193", "ArrowDown", "ArrowDown", "Down"),
               keyButton("\u2192", "ArrowRight", "ArrowRight", "Right"), keyButton("Home", "Home", "Home"),
               keyButton("End", "End", "End"), keyButton("PgUp", "PageUp", "PageUp", "Page Up"),
               keyButton("PgDn", "PageDown", "PageDown", "Page Down"), keyButton("Ins", "Insert", "Insert", "Insert"),
               keyButton("Del", "Delete", "Delete", "Delete"),
               keyButton("\u232b", "Backspace", "Backspace", "Backspace"));
  second.append(modifierButton("Shift", Shift), modifierButton("Ctrl", Ctrl), modifierButton("Alt", Alt));
  for (let n = 1; n <= 10; ++n) second.append(keyButton("F" + n, "F" + n, "F" + n));
  // Ctrl+Break is Ctrl with Pause, whatever is held.
  second.append(keyButton("Ctrl+Break", "Pause", "Pause", "Ctrl+Break", Ctrl));
  row.append(first, second);
  row.addEventListener("contextmenu", e => e.preventDefault());
  for (const b of row.querySelectorAll("button")) b.dataset.key = b.textContent;

  // Shown where the pointer is a finger, or once a finger touches the page
  // before any physical key; the Keys button shows or hides it whatever
  // the device, and what the user chose stays.
  let chosen = false, physicalKeySeen = false;
  function showRow(shown) {
    if (row.hidden === !shown) return;
    row.hidden = !shown;
    showButton.setAttribute("aria-pressed", shown ? "true" : "false");
    // The screen's box is smaller or larger now: it is fitted again.
    window.dispatchEvent(new Event("resize"));
  }
  const coarse = window.matchMedia("(pointer: coarse)");
  showButton.setAttribute("aria-pressed", "false");
  showRow(coarse.matches);
  coarse.addEventListener("change", () => { if (!chosen) showRow(coarse.matches); });
  showButton.addEventListener("pointerdown", e => e.preventDefault());
  showButton.addEventListener("mousedown", e => e.preventDefault());
  showButton.addEventListener("click", () => {
    chosen = true;
    showRow(row.hidden);
    if (!phoneKeyboardUp()) canvas.focus({ preventScroll: true });
  });
  document.addEventListener("keydown", e => { if (e.target !== typing && e.code) physicalKeySeen = true; }, true);

  // A finger on the screen brings up the phone's keyboard.
  let lastPointer = "mouse";
  document.addEventListener("pointerdown", e => {
    lastPointer = e.pointerType;
    if (e.pointerType === "touch" && !chosen && !physicalKeySeen && row.hidden) showRow(true);
  }, true);
  canvas.addEventListener("click", () => { if (lastPointer !== "mouse") phoneKeyboard(true); });
})();
