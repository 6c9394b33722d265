// Plays the web page in headless Chromium as a phone would, through the DevTools
// protocol: waits for the first frame, photographs the yard, drags a finger so the
// player walks over the start heap, reloads the page and checks the pile came back, then
// hides the page behind another tab, closes it and checks a new visit finds the pile.
// Reads the game's state from the page's report (the same JSON as --report), never
// from pixels. Run by scripts/web-check, which serves the page and sets the arguments:
//   node check.js URL CHROMIUM OUT_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [url, chromium, outDir] = process.argv.slice(2);
// A phone in portrait: 360x640 CSS pixels at twice the density.
const viewport = { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

async function waitFor(page, test, timeoutMs, what) {
  try {
    await page.waitForFunction(test, { timeout: timeoutMs, polling: 100 });
    return true;
  } catch (e) {
    return check(false, what + ' (waited ' + timeoutMs / 1000 + ' s)');
  }
}

// Opens the page (again) and waits for the game's first frame; returns its time in ms
// since the navigation started, or null.
async function openGame(page, reload) {
  const started = Date.now();
  if (reload) await page.reload({ waitUntil: 'load' });
  else await page.goto(url, { waitUntil: 'load' });
  if (!(await waitFor(page, () => window.Module && Module.firstFrameMs !== undefined, 90000, 'first game frame'))) {
    return null;
  }
  const ms = await page.evaluate(() => Module.firstFrameMs);
  console.log('       first frame ' + Math.round(ms) + ' ms after navigation (' + (Date.now() - started) + ' ms wall)');
  return ms;
}

const report = (page) => page.evaluate(() => Module.report());

// A finger down at `from`, moved to `to` in small steps, held there for `holdMs` while
// `until` (polled on the report) is false, then lifted. Returns the last report.
async function drag(page, from, to, holdMs, until) {
  await page.touchscreen.touchStart(from.x, from.y);
  const steps = 10;
  for (let i = 1; i <= steps; ++i) {
    await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
    await sleep(30);
  }
  const end = Date.now() + holdMs;
  let last = await report(page);
  while (Date.now() < end && !until(last)) {
    // Keeps the finger alive: a touch that does not move still counts as held.
    await page.touchscreen.touchMove(to.x, to.y);
    await sleep(100);
    last = await report(page);
  }
  await page.touchscreen.touchEnd();
  return last;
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
    const page = await browser.newPage();
    await page.setViewport(viewport);
    page.on('console', (m) => consoleLines.push(m.type() + ': ' + m.text()));
    page.on('pageerror', (e) => consoleLines.push('pageerror: ' + e.message));

    // 1. The page loads and the game draws its first frame.
    const firstMs = await openGame(page, false);
    if (firstMs === null) throw new Error('the game never drew a frame');
    results.first_frame_ms = Math.round(firstMs);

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

    // 3. The yard, as a player sees it.
    await sleep(1500);
    await page.screenshot({ path: path.join(outDir, 'yard.png') });
    const start = await report(page);
    check(carriedTotal(start) === 0, 'a new game starts with nothing carried');
    const audioBefore = await page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));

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

    // 4. A finger drag up the screen walks the player forward over the start heap.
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
    const audioAfter = await page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
    results.audio = { before_touch: audioBefore, after_touch: audioAfter };
    check(audioAfter === 'running', 'sound is running after the first touch (before it: ' + audioBefore + ')');

    // The same while the player walks and picks up.
    const frames = after.frames - idle.frames;
    results.walking = {
      frames: frames,
      frame_cost_mean_us: Math.round((after.frame_cost_us.mean * after.frames - idle.frame_cost_us.mean * idle.frames) / frames),
      frames_per_second: Math.round((10 * frames) / (after.game_seconds - idle.game_seconds)) / 10,
    };

    // 5. Leaving the page saves (page hide); opening it again restores the pile.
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

    // 6. Switching to another tab hides the page, which saves as a lost focus does; the
    // tab is then closed, and a new visit finds the pile.
    const keptAt = () => page.evaluate(() => {
      const kept = JSON.parse(localStorage.getItem('sleighworks-save-at-leave') || 'null');
      return { kept: kept ? kept.time : 0, stored: Module.savesStored };
    });
    const beforeHide = await keptAt();
    const other = await browser.newPage();
    await other.bringToFront();
    await sleep(1500);
    const afterHide = await keptAt();
    check(afterHide.kept > beforeHide.kept && afterHide.stored > beforeHide.stored,
          'hiding the page saves it (kept copy and browser storage written)');
    await page.close();
    const again = other;
    await again.setViewport(viewport);
    again.on('console', (m) => consoleLines.push(m.type() + ': ' + m.text()));
    if ((await openGame(again, false)) === null) throw new Error('the game in a new tab never drew a frame');
    await sleep(1500);
    const revisited = await report(again);
    check(JSON.stringify(revisited.player.carried) === JSON.stringify(after.player.carried),
          'a new visit after the tab was closed restores the pile (' + JSON.stringify(revisited.player.carried) + ')');
  } catch (e) {
    check(false, String(e && e.message ? e.message : e));
  } finally {
    fs.writeFileSync(path.join(outDir, 'console.log'), consoleLines.join('\n') + '\n');
    fs.writeFileSync(path.join(outDir, 'results.json'), JSON.stringify(results, null, 2) + '\n');
    await browser.close();
  }
  console.log(JSON.stringify(results, null, 2));
  console.log(failures.length ? failures.length + ' check(s) failed; see ' + outDir : 'web check passed; pictures in ' + outDir);
  process.exit(failures.length ? 1 : 0);
})();
