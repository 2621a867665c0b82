// The page around the programs' module (vrk.js): it starts the program the
// address asks for, keeps the clock the host counts its retraces on, paints
// the latest picture at the display's refresh, and hands keys to the host
// (host/web_host.cpp).
'use strict';

(function () {
  const programs = ['vrkdemo', 'vrknote', 'vrknote8'];
  const parameters = new URLSearchParams(location.search);
  const program = programs.includes(parameters.get('program')) ? parameters.get('program') : 'vrkdemo';
  const crtAsked = parameters.get('crt') === '1';

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const hint = document.getElementById('hint');
  const message = document.getElementById('message');
  const touchKeys = document.getElementById('touch-keys');

  // What the browser test and anyone curious can read: the program running,
  // the emulated retraces so far, when the first picture came and how the
  // last program ended.
  const state = {
    program: program,
    firstPictureMs: null,
    paints: 0,  // pictures painted so far
    area: null,  // where on the canvas the last one went
    ended: false,
    status: null,
    retraces: () => (typeof Module._vrk_page_retraces === 'function' ? Module._vrk_page_retraces() : 0),
    // "mode scan-lines picture-CRC palette-CRC", as a headless run's trace has them.
    screen: () => (typeof Module._vrk_page_screen === 'function' ? Module.UTF8ToString(Module._vrk_page_screen()) : ''),
  };
  window.vrk = state;

  for (const link of document.querySelectorAll('nav a'))
    if (link.dataset.program === program) link.classList.add('current');
  document.title = program;

  function say(text) {
    message.textContent = text;
  }

  // --- the clock --------------------------------------------------------------
  // Milliseconds that stand still while the page is hidden (a tab in the
  // background, a minimised window): the show pauses and goes on from there.
  let hiddenMs = 0;
  let hiddenSince = document.hidden ? performance.now() : null;
  const whenVisible = [];
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      if (hiddenSince === null) hiddenSince = performance.now();
      return;
    }
    if (hiddenSince !== null) hiddenMs += performance.now() - hiddenSince;
    hiddenSince = null;
    for (const wake of whenVisible.splice(0)) wake();
  });
  function now() {
    const t = performance.now();
    return t - hiddenMs - (hiddenSince === null ? 0 : t - hiddenSince);
  }

  // A task that runs as soon as the browser has done what is due (timers
  // shorter than a few milliseconds are not kept precisely).
  const channel = new MessageChannel();
  const soonQueue = [];
  channel.port1.onmessage = () => soonQueue.shift()();
  function soon(task) {
    soonQueue.push(task);
    channel.port2.postMessage(0);
  }

  // Resolves after `ms` of the page's clock, never while the page is hidden.
  function sleep(ms) {
    return new Promise((resolve) => {
      const wake = () => (document.hidden ? whenVisible.push(wake) : resolve());
      if (ms >= 1) setTimeout(wake, Math.floor(ms));
      else soon(wake);
    });
  }

  // --- the picture --------------------------------------------------------------
  const picture = document.createElement('canvas');  // one pixel per emulated pixel
  const pictureContext = picture.getContext('2d');
  let pictureData = null;
  let pictureDirty = false;
  let crtLook = false;
  let scanLines = null;  // the CRT look's mask for the current area
  let scanLinesKey = '';

  // The host hands over the latest picture (RGBA bytes in the module's memory).
  function takePicture(pointer, width, height) {
    if (!pictureData || pictureData.width !== width || pictureData.height !== height) {
      pictureData = new ImageData(width, height);
      picture.width = width;
      picture.height = height;
    }
    pictureData.data.set(Module.HEAPU8.subarray(pointer, pointer + width * height * 4));
    pictureDirty = true;
  }

  function pictureArea() {
    const area = Module._vrk_page_picture_area(canvas.width, canvas.height, picture.width) >> 2;
    const a = Module.HEAP32.subarray(area, area + 4);
    return { left: a[0], top: a[1], width: a[2], height: a[3] };
  }

  function scanLineMask(area) {
    const key = picture.height + 'x' + area.height;
    if (key !== scanLinesKey) {
      const width = 4;
      const pointer = Module._vrk_page_scan_line_mask(picture.height, area.height, width);
      const data = new ImageData(width, area.height);
      data.data.set(Module.HEAPU8.subarray(pointer, pointer + width * area.height * 4));
      scanLines = document.createElement('canvas');
      scanLines.width = width;
      scanLines.height = area.height;
      scanLines.getContext('2d').putImageData(data, 0, 0);
      scanLinesKey = key;
    }
    return scanLines;
  }

  // The canvas keeps one pixel per display pixel; the picture goes in sharp
  // (nearest neighbour), 4:3, in whole multiples where they fit, then the CRT
  // look's glow and scan lines when asked, as in the window.
  function paint() {
    const width = Math.max(1, Math.round(canvas.clientWidth * devicePixelRatio));
    const height = Math.max(1, Math.round(canvas.clientHeight * devicePixelRatio));
    const resized = canvas.width !== width || canvas.height !== height;
    if (resized) {
      canvas.width = width;
      canvas.height = height;
    }
    if (!pictureData || (!pictureDirty && !resized)) return;
    pictureContext.putImageData(pictureData, 0, 0);
    pictureDirty = false;
    const area = pictureArea();
    context.globalCompositeOperation = 'source-over';
    context.globalAlpha = 1;
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, area.left, area.top, area.width, area.height);
    if (crtLook && area.height > 0) {
      context.imageSmoothingEnabled = true;
      context.globalCompositeOperation = 'lighter';
      context.globalAlpha = 48 / 255;
      context.drawImage(picture, area.left, area.top, area.width, area.height);
      context.globalAlpha = 1;
      context.globalCompositeOperation = 'multiply';
      context.imageSmoothingEnabled = false;
      context.drawImage(scanLineMask(area), area.left, area.top, area.width, area.height);
      context.globalCompositeOperation = 'source-over';
    }
    state.paints += 1;
    state.area = area;
    if (state.firstPictureMs === null) state.firstPictureMs = performance.now();
  }

  function frame() {
    paint();
    requestAnimationFrame(frame);
  }

  function setCrtLook(on) {
    crtLook = on;
    document.getElementById('crt').setAttribute('aria-pressed', String(on));
    pictureDirty = true;
  }

  // --- commands -----------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().then(() => canvas.focus(), () => {});
  }

  // The picture as shown (with the CPU meter's bands), at 4:3 in 1440x1080.
  function screenshot() {
    if (!pictureData) return;
    const shot = document.createElement('canvas');
    shot.width = 1440;
    shot.height = 1080;
    const shotContext = shot.getContext('2d');
    shotContext.imageSmoothingEnabled = false;
    pictureContext.putImageData(pictureData, 0, 0);
    shotContext.drawImage(picture, 0, 0, shot.width, shot.height);
    shot.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = state.program + '-screenshot.png';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, 'image/png');
  }

  // --- keys ---------------------------------------------------------------------
  // What the host does with a key (host/page_keys.hpp's PageKeyUse).
  const keyUse = { none: 0, typed: 1, toggleFullscreen: 2, toggleCrtLook: 3 };

  // The module's exports are called directly: while the program waits, ccall
  // would hand back a promise instead of the answer.
  function sendKey(name, modifiers) {
    if (typeof Module._vrk_page_key !== 'function') return keyUse.none;
    const size = Module.lengthBytesUTF8(name) + 1;
    const text = Module._malloc(size);
    Module.stringToUTF8(name, text, size);
    try {
      return Module._vrk_page_key(text, modifiers);
    } finally {
      Module._free(text);
    }
  }

  canvas.addEventListener('keydown', (event) => {
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                      (event.metaKey ? 8 : 0);
    const use = sendKey(event.key, modifiers);
    if (use === keyUse.none) return;
    // Keys the programs use must not also scroll or leave the page.
    event.preventDefault();
    if (use === keyUse.toggleFullscreen) toggleFullscreen();
    if (use === keyUse.toggleCrtLook) setCrtLook(!crtLook);
  });
  canvas.addEventListener('pointerdown', () => canvas.focus());

  // The on-screen keys: what the programs ask for.
  const touchKeyNames = [
    ['0'], ['1'], ['2'], ['3'], ['4'], ['5'], ['6'], ['7'], ['8'], ['9'],
    ['Enter', 'Enter'], ['Backspace', '\u2190'], [' ', 'Space'], ['Escape', 'Esc'],
    [',', ','], ['.', '.'], ['z'], ['x'], ['q'],
  ];
  for (const [name, label] of touchKeyNames) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label || name;
    button.dataset.key = name;
    // Typed on the press, without taking the focus from the picture.
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      sendKey(name, 0);
    });
    button.addEventListener('click', (event) => {
      if (event.detail === 0) sendKey(name, 0);  // from the keyboard, not a pointer
    });
    touchKeys.appendChild(button);
  }
  if (matchMedia('(pointer: coarse)').matches) touchKeys.classList.add('shown');

  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('screenshot').addEventListener('click', screenshot);
  document.getElementById('crt').addEventListener('click', () => setCrtLook(!crtLook));
  document.getElementById('show-touch-keys').addEventListener('click', () => touchKeys.classList.toggle('shown'));

  // --- the module ---------------------------------------------------------------
  let readerRan = false;

  function ended(status) {
    state.ended = true;
    state.status = status;
    hint.hidden = true;
    const again = program === 'vrkdemo' ? 'index.html' : 'index.html?program=' + program;
    message.textContent = '';
    const what = readerRan ? 'The note reader has ended.' : 'The show has ended.';
    message.append(what + (status ? ' (exit status ' + status + ') ' : ' '));
    const link = document.createElement('a');
    link.href = again;
    link.id = 'start-again';
    link.textContent = program === 'vrkdemo' ? 'Start the show again' : 'Start ' + program + ' again';
    message.append(link);
    if (program !== 'vrkdemo') {
      const show = document.createElement('a');
      show.href = 'index.html';
      show.textContent = 'Watch the show';
      message.append(' or ', show);
    }
  }

  // The picture painted last (one pixel per emulated pixel, RGBA in base64),
  // or null while a newer one waits for the next paint.
  state.paintedPicture = () => {
    if (!pictureData || pictureDirty) return null;
    let text = '';
    const bytes = pictureData.data;
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return { paints: state.paints, width: pictureData.width, height: pictureData.height, rgba: btoa(text) };
  };

  window.Module = {
    arguments: [program].concat(crtAsked ? ['--crt'] : []),
    vrkPage: {
      now: now,
      sleep: sleep,
      picture: takePicture,
      programStarted: (name, crt) => {
        state.program = name;
        if (name !== 'vrkdemo') readerRan = true;
        if (crt) setCrtLook(true);
      },
    },
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      message.textContent += (message.textContent ? '\n' : '') + text;
    },
    onRuntimeInitialized: () => {
      hint.textContent = 'Click the picture to give it the keys';
      requestAnimationFrame(frame);
    },
    onExit: ended,
    onAbort: (what) => say('The program stopped: ' + what),
  };
  window.addEventListener('error', (event) => say('The page failed: ' + event.message));
})();
