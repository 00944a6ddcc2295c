// With the book's sound on, a key in the viewer first plays its click (a
// pause of 10 ms) and then draws the next page: on a phone of 390 x 844
// with touch, the new page must be drawn in the first animation frame that
// begins once the click's pause has ended, whether the key comes from a
// keyboard or the row of keys. What is counted is frames, not
// milliseconds: the frame that drew the page against the frame after the
// pause.
import { settle } from "./harness.mjs";
import { PHONE } from "./phone_test.mjs";

// In the page: the next pause's end, each animation frame (its time and
// when its callbacks ran) and the frame whose drawing changed the rows.
function watchNextPage() {
  const rows = window.quire.term.element.querySelector(".xterm-rows");
  const cue = { pauseEnds: [], frames: [], drawnIn: null, before: rows.textContent };
  window.quireCue = cue;
  const host = window.quire.current().host;
  host.quireSleep = host.quireSleep || host.sleep;
  host.sleep = (ms) => {
    window.quireCue.pauseEnds.push(performance.now() + ms);
    return host.quireSleep(ms);
  };
  // The terminal draws its rows in an animation frame's callbacks, where
  // the document's timeline reads that frame's time.
  const observer = new MutationObserver(() => {
    if (cue.drawnIn === null && rows.textContent !== cue.before) {
      cue.drawnIn = document.timeline.currentTime;
      observer.disconnect();
    }
  });
  observer.observe(rows, { childList: true, subtree: true, characterData: true });
  const frame = (time) => {
    cue.frames.push([time, performance.now()]);
    if (cue.drawnIn === null || cue.frames.length < 3) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// After the key: where the page was drawn against the frame after the
// pause, or why that cannot be said.
function nextPageDrawn() {
  const cue = window.quireCue;
  if (cue.drawnIn === null) return { problem: "no new page was drawn" };
  if (!cue.pauseEnds.length) return { problem: "no click was played before the page" };
  const end = cue.pauseEnds[cue.pauseEnds.length - 1];
  const after = cue.frames.find(([, ran]) => ran >= end);
  return { end, drawnIn: cue.drawnIn, firstFrameAfter: after ? after[0] : null,
           frames: cue.frames.map(([time]) => time) };
}

// ctx: {open(query, options), check(ok, what)}.
export async function soundFrameTests(ctx) {
  const page = await ctx.open("", { viewport: PHONE });
  for (const key of ["ArrowDown", "Enter"]) {
    await settle(page);
    await page.keyboard.press(key);
  }
  const tapPgDn = async () => {
    const b = await (await page.$('#keys button[data-key="pgdn"]')).boundingBox();
    await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
  };
  for (const [how, press] of [["a key of the keyboard", () => page.keyboard.press("PageDown")],
                              ["a tap on the row's PgDn", tapPgDn]]) {
    const late = [];
    for (let i = 0; i < 8; i++) {
      await settle(page);
      await page.evaluate(watchNextPage);
      await press();
      await page.waitForFunction(() => window.quireCue.drawnIn !== null && window.quireCue.frames.length >= 3,
                                 { timeout: 5000 }).catch(() => {});
      const drawn = await page.evaluate(nextPageDrawn);
      if (drawn.problem || drawn.firstFrameAfter === null || drawn.drawnIn > drawn.firstFrameAfter) late.push(drawn);
    }
    ctx.check(late.length === 0, `with the sound on, ${how} to PgDn draws its page in the first frame after the ` +
              `click's pause, every time (times from the page's start): ${JSON.stringify(late)}`);
  }
  await page.close();
}
