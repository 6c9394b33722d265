// Plays the web page in headless Chromium as a phone would, through the DevTools
// protocol: the first visit (bytes before the first frame, the canvas, sound held until
// the first touch, the music fetched after the first frame, the service worker and the
// page's installability), a finger drag that walks the player over the start heap, a
// reload and a closed tab that must find the pile again, a second visit with no network,
// the joystick's knob under the finger at three densities in portrait and landscape, and
// a new build taking over from the old one. Reads the game's state from the page's
// report (the same JSON as --report), never from pixels. Run by scripts/web-check,
// which serves the page and sets the arguments:
//   node check.js URL CHROMIUM OUT_DIR SERVED_DIR [DESKTOP_REPORT]
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [url, chromium, outDir, servedDir, desktopReport] = process.argv.slice(2);
// A phone in portrait: 360x640 CSS pixels at twice the density.
const viewport = { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The frame cost the page should stay within, as a multiple of the desktop build's.
const kFrameCostGoal = 3.0;

const results = { url };
const failures = [];
function check(ok, what) {
  console.log((ok ? 'ok     ' : 'FAILED ') + what);
  if (!ok) failures.push(what);
  return ok;
}

function carriedTotal(report) {
  const carried = (report.player && report.player.carried) || {};
  return Object.values(carried).reduce((a, b) => a + b, 0);
}

async function waitFor(page, test, timeoutMs, what, arg) {
  try {
    await page.waitForFunction(test, { timeout: timeoutMs, polling: 100 }, arg);
    return true;
  } catch (e) {
    return check(false, what + ' (waited ' + timeoutMs / 1000 + ' s)');
  }
}

// What a phone's browser does and headless Chromium does not: sound starts suspended
// until a touch resumes it. Vibration calls are counted.
function phoneLike() {
  const Native = window.AudioContext || window.webkitAudioContext;
  if (Native) {
    class PhoneAudioContext extends Native {
      constructor(...args) {
        super(...args);
        this.suspend();
      }
    }
    window.AudioContext = PhoneAudioContext;
    window.webkitAudioContext = PhoneAudioContext;
  }
  window.vibrations = 0;
  navigator.vibrate = function () {
    window.vibrations += 1;
    return true;
  };
}

async function newPage(browser, consoleLines, vp) {
  const page = await browser.newPage();
  await page.setViewport(vp || viewport);
  await page.evaluateOnNewDocument(phoneLike);
  page.on('console', (m) => consoleLines.push(m.type() + ': ' + m.text()));
  page.on('pageerror', (e) => consoleLines.push('pageerror: ' + e.message));
  return page;
}

// Opens the page (again) and waits for the game's first frame; returns its time in ms
// since the navigation started, or null.
async function openGame(page, reload) {
  const started = Date.now();
  try {
    if (reload) await page.reload({ waitUntil: 'load' });
    else await page.goto(url, { waitUntil: 'load' });
  } catch (e) {
    check(false, 'the page opens (' + e.message + ')');
    return null;
  }
  if (!(await waitFor(page, () => window.Module && Module.firstFrameMs !== undefined, 90000, 'first game frame'))) {
    return null;
  }
  const ms = await page.evaluate(() => Module.firstFrameMs);
  console.log('       first frame ' + Math.round(ms) + ' ms after navigation (' + (Date.now() - started) + ' ms wall)');
  return ms;
}

const report = (page) => page.evaluate(() => Module.report());
const audioState = (page) =>
  page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));

// A finger down at `from`, moved to `to` in small steps, held there for `holdMs` while
// `until` (polled on the report) is false, then lifted unless `keepDown`. Returns the last report.
async function drag(page, from, to, holdMs, until, keepDown) {
  await page.touchscreen.touchStart(from.x, from.y);
  const steps = 10;
  for (let i = 1; i <= steps; ++i) {
    await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
    await sleep(30);
  }
  const end = Date.now() + holdMs;
  let last = await report(page);
  while (Date.now() < end && !(until && until(last))) {
    // Keeps the finger alive: a touch that does not move still counts as held.
    await page.touchscreen.touchMove(to.x, to.y);
    await sleep(100);
    last = await report(page);
  }
  if (!keepDown) await page.touchscreen.touchEnd();
  return last;
}

// Bytes the page fetched over the network up to `untilMs` (its own clock): the page
// itself and every resource whose answer had ended by then.
async function bytesUntil(page, untilMs) {
  return page.evaluate((until) => {
    let total = 0;
    for (const e of performance.getEntriesByType('navigation')) total += e.transferSize;
    for (const e of performance.getEntriesByType('resource')) if (e.responseEnd <= until) total += e.transferSize;
    return total;
  }, untilMs);
}

// The knob against the finger, on a page of `vp`: the finger goes down low in the
// middle, moves a little (inside the rim), then far (the pad is pulled along). Returns
// the misses in CSS pixels.
async function knobCase(page, vp) {
  const shorter = Math.min(vp.width, vp.height);
  const down = { x: vp.width * 0.5, y: vp.height * 0.7 };
  const misses = [];
  for (const [dx, dy, hold] of [[0.06, -0.04, 600], [-0.25, -0.3, 1500]]) {
    const to = { x: down.x + dx * shorter, y: down.y + dy * shorter };
    const last = await drag(page, down, to, hold, null, true);
    const canvas = await page.evaluate(() => ({ h: document.getElementById('canvas').height, dpr: devicePixelRatio }));
    await page.touchscreen.touchEnd();
    await sleep(300);
    if (!last.joystick || !last.joystick.touched) {
      misses.push(Infinity);
      continue;
    }
    // The report's pixels are the drawing's, from the bottom left.
    const knob = { x: last.joystick.knob[0] / canvas.dpr, y: (canvas.h - last.joystick.knob[1]) / canvas.dpr };
    misses.push(Math.hypot(knob.x - to.x, knob.y - to.y));
  }
  return misses;
}

(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // Root runs Chromium without its sandbox; WebGL 2 comes from the software renderer.
    // Sound waits for a gesture, as on a phone.
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
           '--autoplay-policy=user-gesture-required'],
  });
  const consoleLines = [];
  try {
    let page = await newPage(browser, consoleLines);

    // 1. The first visit: the page loads and the game draws its first frame, having
    // waited only for the page, the code and the data (the music comes after).
    const firstMs = await openGame(page, false);
    if (firstMs === null) throw new Error('the game never drew a frame');
    results.first_frame_ms = Math.round(firstMs);
    results.bytes_before_first_frame = await bytesUntil(page, firstMs);
    const fetchedFirst = await page.evaluate((until) => performance.getEntriesByType('resource')
      .filter((e) => e.responseEnd <= until).map((e) => new URL(e.name).pathname), firstMs);
    check(!fetchedFirst.some((p) => p.endsWith('.ogg')), 'the first frame does not wait for the music (' +
          results.bytes_before_first_frame + ' bytes before it: ' + fetchedFirst.join(' ') + ')');

    // 2. The canvas fills the page at the device's pixel density, in portrait.
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight, dpr: devicePixelRatio };
    });
    results.canvas = canvas;
    check(canvas.cssW === viewport.width && canvas.cssH === viewport.height, 'canvas fills the page (' +
          canvas.cssW + 'x' + canvas.cssH + ' CSS px)');
    check(canvas.w === canvas.cssW * canvas.dpr && canvas.h === canvas.cssH * canvas.dpr,
          'canvas drawn at the pixel ratio (' + canvas.w + 'x' + canvas.h + ' at ' + canvas.dpr + 'x)');
    const windowLine = consoleLines.find((l) => l.includes('window: '));
    check(windowLine && windowLine.includes('window: ' + viewport.width + 'x' + viewport.height) && windowLine.startsWith('info'),
          'the window is logged at its real size, as information (' + windowLine + ')');

    // 3. The yard, as a player sees it, with sound held until the first touch.
    await sleep(1500);
    await page.screenshot({ path: path.join(outDir, 'yard.png') });
    const start = await report(page);
    check(carriedTotal(start) === 0, 'a new game starts with nothing carried');
    const audioBefore = await audioState(page);

    // 4. After the first frame the music arrives, and the service worker keeps the build.
    await waitFor(page, () => Module.musicArrivedMs !== undefined, 30000, 'the music arrives after the first frame');
    results.music_arrived_ms = Math.round(await page.evaluate(() => Module.musicArrivedMs || -1));
    check(results.music_arrived_ms > firstMs, 'the music is in place after the first frame (at ' +
          results.music_arrived_ms + ' ms, the first frame at ' + Math.round(firstMs) + ' ms)');
    await waitFor(page, () => navigator.serviceWorker && navigator.serviceWorker.controller, 30000,
                  'a service worker takes the page over');
    const kept = await page.evaluate(async () => {
      const names = await caches.keys();
      const mine = 'sleighworks-' + Module.buildVersion;
      const files = names.includes(mine) ? (await (await caches.open(mine)).keys()).map((r) => new URL(r.url).pathname) : [];
      return { names, files };
    });
    results.cache = kept;
    check(kept.names.length === 1 && ['/', '/index.html', '/sleighworks.wasm', '/sleighworks.data', '/sleighworks.js',
                                      '/music/yard_theme.ogg'].every((f) => kept.files.includes(f)),
          'the service worker keeps the whole build in one versioned cache (' + kept.names.join(', ') + ')');
    const cdp = await page.createCDPSession();
    const manifest = await cdp.send('Page.getAppManifest');
    const installability = await cdp.send('Page.getInstallabilityErrors');
    results.manifest_errors = manifest.errors;
    results.installability_errors = installability.installabilityErrors;
    check(manifest.errors.length === 0 && manifest.data && JSON.parse(manifest.data).icons.length >= 2,
          'the manifest reads without errors (' + manifest.url + ')');
    check(installability.installabilityErrors.length === 0,
          'Chromium finds the page installable' + (installability.installabilityErrors.length
            ? ': ' + JSON.stringify(installability.installabilityErrors) : ''));

    // Frame cost while the yard idles, from the game's own measure, and the frame rate the
    // page reached: from 3 s to 13 s after the first frame (the browser has optimised the
    // code by then), as the desktop figure is taken.
    await page.waitForFunction(() => performance.now() > Module.firstFrameMs + 3000, { polling: 50 });
    const warm = await report(page);
    await sleep(10000);
    const idle = await report(page);
    const idleFrames = idle.frames - warm.frames;
    results.idle = {
      frames: idleFrames,
      frame_cost_mean_us: Math.round((idle.frame_cost_us.mean * idle.frames - warm.frame_cost_us.mean * warm.frames) / idleFrames),
      frames_per_second: Math.round((10 * idleFrames) / (idle.game_seconds - warm.game_seconds)) / 10,
      // Over the whole run so far, as the desktop's figure.
      frame_cost_median_us: Math.round(idle.frame_cost_us.p50),
      frame_cost_p99_us: Math.round(idle.frame_cost_us.p99),
      clock_resolution_us: await page.evaluate(() => (crossOriginIsolated ? 5 : 100)),
    };
    if (desktopReport && fs.existsSync(desktopReport)) {
      const desktop = JSON.parse(fs.readFileSync(desktopReport, 'utf8'));
      const ratio = idle.frame_cost_us.p50 / desktop.frame_cost_us.p50;
      results.frame_cost_ratio_to_desktop = Math.round(ratio * 100) / 100;
      results.desktop = { frame_cost_median_us: Math.round(desktop.frame_cost_us.p50 * 10) / 10,
                          frames_per_second: Math.round((10 * desktop.frames) / desktop.game_seconds) / 10 };
      // A goal, reported and not failed: both figures move by a tenth from run to run on a
      // shared machine, and the page's clock counts in steps of 5 us.
      results.frame_cost_goal_met = ratio <= kFrameCostGoal;
      console.log((results.frame_cost_goal_met ? 'goal   ' : 'MISSED ') + 'a frame costs at most ' + kFrameCostGoal +
                  'x the desktop\'s (median ' + Math.round(idle.frame_cost_us.p50) + ' us against ' +
                  desktop.frame_cost_us.p50.toFixed(1) + ' us: ' + ratio.toFixed(2) + 'x)');
    }

    // 5. A finger drag up the screen walks the player forward over the start heap; the
    // first touch starts the sound, and every pick buzzes.
    const from = { x: viewport.width / 2, y: viewport.height * 0.75 };
    const to = { x: viewport.width / 2, y: viewport.height * 0.6 };
    const walked = await drag(page, from, to, 8000, (r) => carriedTotal(r) >= 4);
    await sleep(1500);  // items still in flight land on the pile
    const after = await report(page);
    results.carried_after_drag = after.player.carried;
    results.position_after_drag = after.player.position;
    check(walked.player.position.join() !== start.player.position.join(), 'the drag moves the player');
    check(carriedTotal(after) > 0, 'walking over the heap grows the pile (' + carriedTotal(after) + ' items)');
    await page.screenshot({ path: path.join(outDir, 'carrying.png') });
    const audioAfter = await audioState(page);
    results.audio = { before_touch: audioBefore, after_touch: audioAfter };
    check(audioBefore === 'suspended' && audioAfter === 'running',
          'sound is held until the first touch and runs after it (before: ' + audioBefore + ', after: ' + audioAfter + ')');
    results.vibrations = await page.evaluate(() => window.vibrations);
    check(results.vibrations > 0, 'picks buzz through the browser\'s vibration call (' + results.vibrations + ' calls)');
    // The same while the player walks and picks up.
    const frames = after.frames - idle.frames;
    results.walking = {
      frames: frames,
      frame_cost_mean_us: Math.round((after.frame_cost_us.mean * after.frames - idle.frame_cost_us.mean * idle.frames) / frames),
      frames_per_second: Math.round((10 * frames) / (after.game_seconds - idle.game_seconds)) / 10,
    };

    // 6. Leaving the page saves (page hide); opening it again restores the pile.
    const reloadMs = await openGame(page, true);
    if (reloadMs === null) throw new Error('the reloaded game never drew a frame');
    results.first_frame_after_reload_ms = Math.round(reloadMs);
    await sleep(1500);
    const restored = await report(page);
    results.carried_after_reload = restored.player.carried;
    check(JSON.stringify(restored.player.carried) === JSON.stringify(after.player.carried),
          'the reload restores the pile (' + JSON.stringify(restored.player.carried) + ')');
    await page.screenshot({ path: path.join(outDir, 'reloaded.png') });
    check(restored.errors.length === 0, 'no errors logged' + (restored.errors.length ? ': ' + restored.errors.join(' | ') : ''));

    // 7. Switching to another tab hides the page, which saves as a lost focus does; the
    // tab is then closed, and a new visit finds the pile.
    const keptAt = () => page.evaluate(() => {
      const copy = JSON.parse(localStorage.getItem('sleighworks-save-at-leave') || 'null');
      return { kept: copy ? copy.time : 0, stored: Module.savesStored };
    });
    const beforeHide = await keptAt();
    const other = await newPage(browser, consoleLines);
    await other.bringToFront();
    await sleep(1500);
    const afterHide = await keptAt();
    check(afterHide.kept > beforeHide.kept && afterHide.stored > beforeHide.stored,
          'hiding the page saves it (kept copy and browser storage written)');
    await page.close();
    page = other;
    if ((await openGame(page, false)) === null) throw new Error('the game in a new tab never drew a frame');
    await sleep(1500);
    const revisited = await report(page);
    check(JSON.stringify(revisited.player.carried) === JSON.stringify(after.player.carried),
          'a new visit after the tab was closed restores the pile (' + JSON.stringify(revisited.player.carried) + ')');

    // 8. A visit with no network: the page, the game and its save come from the browser.
    await page.setOfflineMode(true);
    const offlineMs = await openGame(page, true);
    if (offlineMs !== null) {
      results.first_frame_offline_ms = Math.round(offlineMs);
      await sleep(1500);
      const offline = await report(page);
      check(JSON.stringify(offline.player.carried) === JSON.stringify(after.player.carried),
            'a visit with no network starts the game with its pile (' + JSON.stringify(offline.player.carried) + ')');
      await waitFor(page, () => Module.musicArrivedMs !== undefined, 10000, 'the music plays with no network too');
      await page.screenshot({ path: path.join(outDir, 'offline.png') });
    }
    await page.setOfflineMode(false);

    // 9. The knob under the finger, at one, two and three pixels per point, in portrait
    // and landscape.
    results.knob_misses_css_px = {};
    for (const dpr of [1, 2, 3]) {
      for (const [w, h] of [[390, 844], [844, 390]]) {
        const vp = { width: w, height: h, deviceScaleFactor: dpr, isMobile: true, hasTouch: true };
        await page.setViewport(vp);
        if ((await openGame(page, true)) === null) continue;
        await sleep(500);
        const misses = await knobCase(page, vp);
        const name = w + 'x' + h + '@' + dpr;
        results.knob_misses_css_px[name] = misses.map((m) => Math.round(m * 10) / 10);
        check(misses.every((m) => m < 2), 'the knob is under the finger at ' + name + ' (misses ' +
              misses.map((m) => m.toFixed(1)).join(', ') + ' CSS px)');
        if (dpr === 3) await page.screenshot({ path: path.join(outDir, 'knob-' + name + '.png') });
      }
    }
    await page.setViewport(viewport);

    // 10. A new build: its worker fills a cache of its own while the open page goes on
    // with the old build, then takes over once that page is gone and removes the old cache.
    const worker = path.join(servedDir, 'sw.js');
    const oldVersion = await page.evaluate(() => Module.buildVersion);
    const text = fs.readFileSync(worker, 'utf8');
    fs.writeFileSync(worker, text.split(JSON.stringify(oldVersion)).join(JSON.stringify(oldVersion + '-next')));
    fs.rmSync(worker + '.gz', { force: true });  // the server would send the old build's compressed copy
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await waitFor(page, () => navigator.serviceWorker.getRegistration().then((r) => !!r.waiting), 30000,
                  'the new build\'s worker installs beside the old one');
    const during = await page.evaluate(async () => {
      const names = await caches.keys();
      const music = await fetch('music/yard_theme.ogg').then((r) => r.ok).catch(() => false);
      const f0 = Module.report().frames;
      await new Promise((resolve) => setTimeout(resolve, 500));
      return { names, music, frames: Module.report().frames - f0 };
    });
    check(during.names.length === 2 && during.music && during.frames > 0,
          'the page open during the update keeps playing and fetching (' + during.names.join(', ') + ')');
    const next = await newPage(browser, consoleLines);
    await page.close();
    await sleep(500);
    page = next;
    if ((await openGame(page, false)) !== null) {
      if (await waitFor(page, (v) => caches.keys().then((names) => names.length === 1 && names[0] === 'sleighworks-' + v),
                        15000, 'the new build takes over and the old cache is removed', oldVersion + '-next')) {
        check(true, 'once the old page is closed the new build takes over and the old cache is removed');
      }
    }
  } catch (e) {
    check(false, String(e && e.message ? e.message : e));
  } finally {
    fs.writeFileSync(path.join(outDir, 'console.log'), consoleLines.join('\n') + '\n');
    const errorsInConsole = consoleLines.filter((l) => l.startsWith('error') || l.startsWith('pageerror'));
    results.console_errors = errorsInConsole.length;
    check(errorsInConsole.length === 0, 'the console has no errors' + (errorsInConsole.length ? ': ' + errorsInConsole.slice(0, 3).join(' | ') : ''));
    fs.writeFileSync(path.join(outDir, 'results.json'), JSON.stringify(results, null, 2) + '\n');
    await browser.close();
  }
  console.log(JSON.stringify(results, null, 2));
  console.log(failures.length ? failures.length + ' check(s) failed; see ' + outDir : 'web check passed; pictures in ' + outDir);
  process.exit(failures.length ? 1 : 0);
})();
