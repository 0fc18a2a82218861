// The studio page: the timeline of the show that plays beside it, live, and edits that go into
// its text sources. Everything the page shows comes from the player's own server; every edit is
// a replacement of the few characters that hold a value, made by the server.
"use strict";

const TOKEN = new URLSearchParams(location.search).get("token") || "";
const SVG = "http://www.w3.org/2000/svg";
const TICKS = 60;              // the show counts time in ticks of 1/60 s
const GUTTER = 120;            // the layer and camera names
const RULER = 34;
const LANE = 26;               // one row of bars; overlapping events of a layer take more
const MUSIC = 46;
const CURVE_HEIGHT = 120;
const CURVE_PAD = 14;

const state = {
  model: null,         // the last model that read; kept while the sources have an error
  modelError: "",
  loudness: null,
  status: { timeMs: 0, paused: false, loop: null, loads: 0, problem: "" },
  seenLoads: -1,
  seenProblem: null,
  selected: -1,        // event index
  selectedKey: null,   // {command, param, key}
  undo: [],            // {source, version, replacements}
  redo: [],
  rows: [],            // per drawn row: {layer, lanes, y}
  laneOf: [],          // per event: {y, height}
  busy: false,
};

const $ = (id) => document.getElementById(id);
function el(name, attrs, parent) {
  const e = document.createElementNS(SVG, name);
  for (const k in attrs) e.setAttribute(k, attrs[k]);
  if (parent) parent.appendChild(e);
  return e;
}
function api(path) { return path + (path.includes("?") ? "&" : "?") + "token=" + encodeURIComponent(TOKEN); }
async function getJson(path) {
  const r = await fetch(api(path), { cache: "no-store" });
  return r.json();
}
async function postJson(path, body) {
  const r = await fetch(api(path), { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
  let data = {};
  try { data = await r.json(); } catch (e) { data = { error: "the studio gave no answer" }; }
  data.httpStatus = r.status;
  return data;
}

// ---- numbers as the source writes them

// Round half to even, as the player rounds times to ticks.
function nearest(x) {
  const f = Math.floor(x), d = x - f;
  if (d > 0.5) return f + 1;
  if (d < 0.5) return f;
  return f % 2 === 0 ? f : f + 1;
}
function strip(s) {
  if (s.includes(".")) s = s.replace(/0+$/, "").replace(/\.$/, "");
  return s === "-0" ? "0" : s;
}
// The shortest decimal seconds that land on the tick.
function secondsText(tick) {
  for (let d = 0; d <= 6; d++) {
    const s = strip((tick / TICKS).toFixed(d));
    if (nearest(parseFloat(s) * TICKS) === tick) return s;
  }
  return strip((tick / TICKS).toFixed(6));
}
// The shortest key position that lands on local tick k of an event of length L ticks.
function positionText(k, L) {
  for (let d = 1; d <= 9; d++) {
    const s = strip((k / (L + 1)).toFixed(d));
    if (nearest(parseFloat(s) * (L + 1)) === k) return s;
  }
  return strip((k / (L + 1)).toFixed(9));
}
function valueText(v, span) {
  const step = Math.max(span, 1e-9) / 1000;
  const d = Math.min(9, Math.max(0, Math.ceil(-Math.log10(step))));
  return strip(v.toFixed(d));
}

// ---- time and pixels

function pps() { return parseFloat($("zoom").value) || 24; }
function showSeconds() {
  const m = state.model;
  if (!m) return 10;
  let last = m.end || 1;
  for (const e of m.events) last = Math.max(last, (e.startTick + Math.max(e.lengthTick, 0)) / TICKS);
  return last + 2;
}
function xOf(seconds) { return GUTTER + seconds * pps(); }
function secondsAt(x) { return Math.max(0, (x - GUTTER) / pps()); }
// The tempo: the timeline's own (its bpm line), else the one typed into the page for the ruler.
function tempo() {
  if (state.model && state.model.bpm > 0) return { bpm: state.model.bpm, offset: state.model.bpmOffset || 0, own: true };
  const v = parseFloat($("bpm").value);
  return { bpm: v > 0 ? v : 0, offset: 0, own: false };
}
function bpm() { return tempo().bpm; }
// Beats from bar 1 beat 1; bars have four beats.
function beatsAt(seconds) { const t = tempo(); return (seconds - t.offset) * t.bpm / 60; }
function beatText(seconds) {
  if (!bpm()) return "";
  const beats = beatsAt(seconds);
  if (beats < 0) return "";
  const bar = Math.floor(beats / 4) + 1, beat = beats - (bar - 1) * 4 + 1;
  return bar + ":" + beat.toFixed(2);
}
// A start written as bar:beat stays bar:beat, with the fewest decimals that land on the tick.
function barBeatText(tick) {
  const t = tempo();
  for (let d = 0; d <= 4; d++) {
    const beats = parseFloat(beatsAt(tick / TICKS).toFixed(d));
    if (beats < 0) break;
    const bar = Math.floor(beats / 4 + 1e-9) + 1;
    const beat = strip((beats - (bar - 1) * 4 + 1).toFixed(d));
    const seconds = t.offset + ((bar - 1) * 4 + parseFloat(beat) - 1) * 60 / t.bpm;
    if (nearest(seconds * TICKS) === tick) return bar + ":" + beat;
  }
  return secondsText(tick);
}
// A length written in beats or bars stays so.
function beatsText(ticks, unit) {
  const t = tempo(), per = unit.startsWith("bar") ? 4 : 1;
  for (let d = 0; d <= 4; d++) {
    const n = strip((ticks / TICKS * t.bpm / 60 / per).toFixed(d));
    if (nearest(parseFloat(n) * per * 60 / t.bpm * TICKS) === ticks) return n + unit;
  }
  return secondsText(ticks);
}
function startTextFor(e, tick) { return tempo().own && e.startText.includes(":") ? barBeatText(tick) : secondsText(tick); }
function lengthTextFor(e, ticks) {
  const unit = /(beats|beat|bars|bar)$/.exec(e.lengthText);
  return tempo().own && unit ? beatsText(ticks, unit[1]) : secondsText(ticks);
}
function timeLabel(text) { return /^[-+0-9.eE]+$/.test(text) ? text + " s" : text; }
function svgX(svg, clientX) { return clientX - svg.getBoundingClientRect().left; }
function svgY(svg, clientY) { return clientY - svg.getBoundingClientRect().top; }
// While dragging, times snap to the ruler's small ticks (or beats, with a tempo); shift moves freely by tick.
function snapTick(tick, free) {
  if (free) return Math.round(tick);
  const b = bpm();
  if (!b) return Math.round(Math.round(tick / (TICKS * minorStep())) * TICKS * minorStep());
  // Beats from bar 1 beat 1, quarter beats when a beat is wide on screen.
  const step = TICKS * 60 / b / (pps() * 60 / b > 60 ? 4 : 1), origin = tempo().offset * TICKS;
  return Math.round(origin + Math.round((tick - origin) / step) * step);
}
function minorStep() {
  const p = pps();
  return p >= 200 ? 0.05 : p >= 80 ? 0.1 : p >= 30 ? 0.5 : p >= 12 ? 1 : 5;
}

// ---- layers, rows and lanes

function layout() {
  const m = state.model;
  const layers = new Set();
  for (let l = 0; l < 16; l++) layers.add(l);
  for (const e of m.events) layers.add(e.layer);
  const order = [...layers].sort((a, b) => a - b);
  const lanesOf = {};
  state.laneOf = [];
  const laneEnds = {};
  for (const e of m.events) {
    const ends = laneEnds[e.layer] || (laneEnds[e.layer] = []);
    // Events that only touch (one ends on the tick the next starts) share a lane; the shading
    // still shows which of them runs on that tick.
    let lane = ends.findIndex((end) => end <= e.startTick);
    if (lane < 0) { lane = ends.length; ends.push(0); }
    ends[lane] = e.startTick + Math.max(e.lengthTick, 0);
    state.laneOf[e.index] = { lane };
    lanesOf[e.layer] = Math.max(lanesOf[e.layer] || 1, lane + 1);
  }
  let y = RULER;
  state.rows = order.map((layer) => {
    const row = { layer, lanes: lanesOf[layer] || 1, y };
    y += row.lanes * LANE;
    return row;
  });
  for (const e of m.events) {
    const row = state.rows.find((r) => r.layer === e.layer);
    state.laneOf[e.index].y = row.y + state.laneOf[e.index].lane * LANE;
  }
  // Below the layers, a row for each camera of the scene descriptions.
  // Cameras of scenes that no event draws have nothing to show.
  state.cameraRows = [];
  for (const track of m.cameras || []) {
    const events = m.events.filter((e) => drawsScene(e, track.scene));
    if (!events.length) continue;
    state.cameraRows.push({ track, y, events });
    y += LANE;
  }
  return y;
}

// ---- drawing the timeline

function render() {
  const svg = $("timeline");
  svg.textContent = "";
  const m = state.model;
  if (!m) return;
  const seconds = showSeconds();
  const width = Math.ceil(xOf(seconds)) + 20;
  const rowsEnd = layout();  // the layers, then the camera rows
  const height = rowsEnd + MUSIC + 4;
  svg.setAttribute("width", width);
  svg.setAttribute("height", height);
  $("show-name").textContent = m.name || "Tovexa studio";
  for (const [i, row] of state.rows.entries()) {
    el("rect", { x: 0, y: row.y, width, height: row.lanes * LANE, class: i % 2 ? "row-a" : "row-b" }, svg);
    const name = el("text", { x: 6, y: row.y + 16, class: "layer-name" }, svg);
    name.textContent = "layer " + row.layer + (row.layer > 15 ? " (not drawn)" : "");
  }
  drawRuler(svg, seconds, width);
  drawMusic(svg, seconds, rowsEnd);
  for (const e of m.events) drawEvent(svg, e);
  state.cameraRows.forEach((row, i) => drawCameraRow(svg, row, i, width));
  drawMarkers(svg, rowsEnd);
  drawLoop(svg, rowsEnd);
  el("line", { id: "playhead", class: "playhead", x1: 0, x2: 0, y1: 0, y2: rowsEnd + MUSIC }, svg);
  movePlayhead();
}

function drawRuler(svg, seconds, width) {
  const ruler = el("rect", { id: "ruler", x: 0, y: 0, width, height: RULER, class: "ruler" }, svg);
  const minor = minorStep(), major = minor * (minor < 1 ? 10 : 5);
  for (let s = 0; s <= seconds + 1e-9; s += minor) {
    const isMajor = Math.abs(s / major - Math.round(s / major)) < 1e-6;
    const x = xOf(s);
    el("line", { x1: x, x2: x, y1: isMajor ? 14 : 26, y2: RULER, class: "tick" }, svg);
    if (isMajor) {
      const t = el("text", { x: x + 2, y: 24, class: "tick-label" }, svg);
      t.textContent = strip(s.toFixed(2)) + " s";
    }
  }
  const b = bpm();
  if (b) {
    const bar = 240 / b, origin = tempo().offset;
    const every = Math.max(1, Math.ceil(40 / (bar * pps())));
    for (let n = 0; origin + n * bar <= seconds; n++) {
      if (origin + n * bar < 0) continue;
      const x = xOf(origin + n * bar);
      el("line", { x1: x, x2: x, y1: 0, y2: 8, class: "bar-line" }, svg);
      if (n % every === 0) {
        const t = el("text", { x: x + 2, y: 9, class: "bar-label" }, svg);
        t.textContent = String(n + 1);
      }
    }
  }
  ruler.addEventListener("mousedown", rulerDown);
}

function drawMusic(svg, seconds, rowsEnd) {
  el("rect", { x: 0, y: rowsEnd, width: xOf(seconds) + 20, height: MUSIC, class: "music" }, svg);
  const t = el("text", { x: 6, y: rowsEnd + 26, class: "layer-name" }, svg);
  t.textContent = "music";
  const l = state.loudness;
  if (!l || !l.levels.length) return;
  const pts = [xOf(0) + "," + (rowsEnd + MUSIC)];
  const step = Math.max(1, Math.floor(l.levels.length / 4000));
  for (let i = 0; i < l.levels.length; i += step) {
    const s = (i + 0.5) * l.windowMs / 1000;
    const level = Math.min(1, Math.max(0, (l.levels[i] + 60) / 60));
    pts.push(xOf(s).toFixed(1) + "," + (rowsEnd + MUSIC - level * (MUSIC - 4)).toFixed(1));
  }
  pts.push(xOf(l.levels.length * l.windowMs / 1000) + "," + (rowsEnd + MUSIC));
  el("polygon", { points: pts.join(" "), class: "loudness" }, svg);
}

const KIND_COLOURS = { GL: "#4073cc", SPRITE: "#bf6633", MOVELIST: "#4da659", SCENE3D: "#994db3" };
function eventColour(e) { return KIND_COLOURS[e.commands.length ? e.commands[0].kind.toUpperCase() : ""] || "#737373"; }
function eventName(e) { return e.label || e.draws; }

function drawEvent(svg, e) {
  const lane = state.laneOf[e.index];
  const x0 = xOf(e.startTick / TICKS), x1 = Math.max(xOf((e.startTick + Math.max(e.lengthTick, 0)) / TICKS), x0 + 3);
  const y = lane.y + 2, h = LANE - 4;
  const g = el("g", { class: "event" + (e.index === state.selected ? " selected" : ""), "data-index": e.index }, svg);
  const colour = eventColour(e);
  const whole = el("rect", { x: x0, y, width: x1 - x0, height: h, fill: colour, class: "whole" }, g);
  const title = el("title", {}, whole);
  title.textContent = eventName(e) + "  " + e.place + (e.wins.length ? "" : "  (never runs: an earlier event of its layer covers it)");
  // Where this event is the one its layer runs: full colour. Elsewhere an earlier event wins.
  for (const [a, b] of e.wins) {
    const wa = xOf(a / TICKS), wb = Math.max(xOf((b + 1) / TICKS), wa + 1);
    el("rect", { x: wa, y, width: Math.min(wb, x1) - wa, height: h, fill: colour, class: "won" }, g);
  }
  drawMiniCurve(g, e, y, h);
  const clipId = "clip" + e.index;
  const clip = el("clipPath", { id: clipId }, g);
  el("rect", { x: x0, y, width: Math.max(0, x1 - x0 - 4), height: h }, clip);
  const label = el("text", { x: x0 + 4, y: y + 15, class: "label", "clip-path": "url(#" + clipId + ")" }, g);
  label.textContent = eventName(e);
  const hs = el("rect", { x: x0 - 3, y, width: 7, height: h, class: "handle handle-start" }, g);
  const he = el("rect", { x: x1 - 4, y, width: 7, height: h, class: "handle handle-end" }, g);
  whole.addEventListener("mousedown", (ev) => eventDown(ev, e, "move"));
  hs.addEventListener("mousedown", (ev) => eventDown(ev, e, "start"));
  he.addEventListener("mousedown", (ev) => eventDown(ev, e, "end"));
}

// Whether an event draws the scene: a SCENE3D RENDER whose NAME is part of the scene's name.
function drawsScene(e, scene) {
  return e.commands.some((c) => c.kind.toUpperCase() === "SCENE3D" && c.action.toUpperCase() === "RENDER" &&
    c.params.some((p) => p.name.toUpperCase() === "NAME" && p.text && scene.includes(p.text.toUpperCase())));
}

// A camera's keys where the events that draw its scene show them: frame f of the scene is the
// event's local tick f.
function drawCameraRow(svg, row, index, width) {
  el("rect", { x: 0, y: row.y, width, height: LANE, class: index % 2 ? "row-a camera-row" : "row-b camera-row" }, svg);
  const name = el("text", { x: 6, y: row.y + 16, class: "layer-name" }, svg);
  name.textContent = row.track.source.replace(/^.*\//, "").replace(/\.scene$/i, "") + " " + row.track.camera;
  el("title", {}, name).textContent = row.track.camera + " of " + row.track.source;
  const cy = row.y + LANE / 2;
  for (const e of row.events) {
    row.track.keys.forEach((k, ki) => {
      const tick = keyShowTick(e, k.frame);
      if (tick < e.startTick || tick > e.startTick + e.lengthTick) return;
      const x = xOf(tick / TICKS);
      const d = el("polygon", { points: diamond(x, cy), class: "camera-key", "data-camera": row.track.camera,
        "data-source": row.track.source, "data-frame": k.frame, "data-event": e.index }, svg);
      el("title", {}, d).textContent = row.track.camera + " frame " + k.frame + " (" + k.kinds.join(", ") + ") in " + eventName(e);
      d.addEventListener("mousedown", (ev) => cameraKeyDown(ev, row.track, ki, e, d, cy));
    });
  }
}
function diamond(x, y) { return [x, y - 7, x + 6, y, x, y + 7, x - 6, y].join(","); }

function cameraKeyDown(ev, track, ki, e, shape, cy) {
  ev.preventDefault();
  ev.stopPropagation();
  const svg = $("timeline");
  const x0 = svgX(svg, ev.clientX), k = track.keys[ki];
  const low = ki > 0 ? track.keys[ki - 1].frame + 1 : 0;
  const high = ki + 1 < track.keys.length ? track.keys[ki + 1].frame - 1 : Infinity;
  let frame = k.frame;
  const move = (mv) => {
    const tick = snapTick(keyShowTick(e, k.frame) + (svgX(svg, mv.clientX) - x0) / pps() * TICKS, mv.shiftKey);
    frame = Math.min(high, Math.max(low, showLocalTick(e, tick)));
    shape.setAttribute("points", diamond(xOf(keyShowTick(e, frame) / TICKS), cy));
    $("clock").textContent = "frame " + frame;
  };
  const up = async () => {
    if (frame === k.frame) return;
    const r = await postJson("/api/camera", { source: track.source, version: track.version, camera: track.camera, frame: k.frame, to: frame });
    done(r, state.undo, true);
  };
  startDrag(move, up);
}

function animatedParams(e) {
  const out = [];
  e.commands.forEach((c, ci) => c.params.forEach((p, pi) => { if (p.curve) out.push({ c, p, ci, pi }); }));
  return out;
}

function drawMiniCurve(g, e, y, h) {
  const a = animatedParams(e)[0];
  if (!a) return;
  const cv = a.p.curve, span = cv.hi - cv.lo || 1;
  const pts = cv.ticks.map((t, i) => xOf(t / TICKS).toFixed(1) + "," + (y + h - 3 - (cv.values[i] - cv.lo) / span * (h - 6)).toFixed(1));
  el("polyline", { points: pts.join(" "), class: "mini" }, g);
}

function drawMarkers(svg, rowsEnd) {
  const m = state.model;
  m.markers.forEach((s, i) => {
    const x = xOf(s);
    el("line", { x1: x, x2: x, y1: RULER, y2: rowsEnd, class: "marker" }, svg);
    const t = el("text", { x: x + 2, y: RULER + 10, class: "marker-label" }, svg);
    t.textContent = "M" + (i + 1);
  });
  const x = xOf(m.end);
  el("line", { x1: x, x2: x, y1: 0, y2: rowsEnd + MUSIC, class: "end-line" }, svg);
  const t = el("text", { x: x + 3, y: RULER - 2, class: "end-label" }, svg);
  t.textContent = "end";
}

function drawLoop(svg, rowsEnd) {
  const loop = state.dragLoop || (state.status.loop && state.status.loop.map((ms) => ms / 1000));
  if (!loop) return;
  const a = xOf(Math.min(loop[0], loop[1])), b = xOf(Math.max(loop[0], loop[1]));
  el("rect", { id: "loop", x: a, y: 0, width: Math.max(1, b - a), height: rowsEnd, class: "loop" }, svg).style.pointerEvents = "none";
}

function movePlayhead() {
  const line = $("playhead");
  const s = state.status.timeMs / 1000;
  if (line) { line.setAttribute("x1", xOf(s)); line.setAttribute("x2", xOf(s)); }
  $("clock").textContent = s.toFixed(2) + " s";
  $("beat").textContent = beatText(s);
  $("play").textContent = state.status.paused ? "play" : "pause";
  $("clear-loop").disabled = !state.status.loop;
}

// ---- the ruler: click to seek, drag for a loop range

function rulerDown(ev) {
  ev.preventDefault();
  const svg = $("timeline");
  const from = secondsAt(svgX(svg, ev.clientX));
  let moved = false;
  const move = (mv) => {
    const to = secondsAt(svgX(svg, mv.clientX));
    if (Math.abs(xOf(to) - xOf(from)) > 4) moved = true;
    if (moved) { state.dragLoop = [from, to]; render(); }
  };
  const up = (mv) => {
    const to = secondsAt(svgX(svg, mv.clientX));
    state.dragLoop = null;
    if (moved) {
      const a = Math.min(from, to), b = Math.max(from, to);
      postJson("/api/control", { loop: [Math.round(a * 1000), Math.round(b * 1000)] });
    } else {
      postJson("/api/control", { seek: Math.round(from * 1000) });
    }
    render();
  };
  startDrag(move, up);
}

// ---- events: click to see the source, drag to move or change start or end

function eventDown(ev, e, part) {
  ev.preventDefault();
  ev.stopPropagation();
  const svg = $("timeline");
  const x0 = svgX(svg, ev.clientX);
  const start0 = e.startTick, end0 = e.startTick + e.lengthTick;
  let moved = false, start = start0, end = end0;
  const g = svg.querySelector('g.event[data-index="' + e.index + '"]');
  const move = (mv) => {
    const dx = svgX(svg, mv.clientX) - x0;
    if (Math.abs(dx) > 3) moved = true;
    if (!moved || !e.editable) return;
    const dt = dx / pps() * TICKS;
    if (part === "move") { start = Math.max(0, snapTick(start0 + dt, mv.shiftKey)); end = start + (end0 - start0); }
    if (part === "start") start = Math.min(end0, Math.max(0, snapTick(start0 + dt, mv.shiftKey)));
    if (part === "end") end = Math.max(start0, snapTick(end0 + dt, mv.shiftKey));
    const whole = g.querySelector(".whole");
    whole.setAttribute("x", xOf(start / TICKS));
    whole.setAttribute("width", Math.max(3, xOf(end / TICKS) - xOf(start / TICKS)));
    $("clock").textContent = secondsText(part === "end" ? end : start) + " s";
  };
  const up = () => {
    if (!moved) { select(e.index); return; }
    if (!e.editable) { say("This event's file is not in the source folder; the studio does not change it."); render(); return; }
    const changes = [];
    if (start !== start0) changes.push({ event: e.index, what: "start", text: startTextFor(e, start) });
    if (end - start !== end0 - start0) changes.push({ event: e.index, what: "length", text: lengthTextFor(e, end - start) });
    if (changes.length) edit(changes); else render();
  };
  startDrag(move, up);
}

function select(index) {
  if (state.selected !== index) state.selectedKey = null;
  state.selected = index;
  render();
  showDetails();
  renderCurves();
}

function showDetails() {
  const e = state.model && state.model.events[state.selected];
  if (!e) {
    $("detail-title").textContent = "Source";
    $("detail-place").textContent = "";
    $("detail-facts").textContent = "";
    $("detail-source").textContent = "";
    return;
  }
  $("detail-title").textContent = eventName(e);
  $("detail-place").textContent = e.place;
  const runs = e.wins.map(([a, b]) => secondsText(a) + "–" + secondsText(b) + " s").join(", ") || "never (an earlier event of its layer covers it)";
  $("detail-facts").textContent = "layer " + e.layer + ", start " + timeLabel(e.startText) + ", length " + timeLabel(e.lengthText) + "; runs " + runs;
  const pre = $("detail-source");
  pre.textContent = "";
  if (!e.source) { pre.textContent = "(its file is not in the source folder)"; return; }
  e.source.lines.forEach((line, i) => {
    const n = document.createElement("span");
    n.className = "n";
    n.textContent = e.source.line + i;
    pre.appendChild(n);
    pre.appendChild(document.createTextNode(line + "\n"));
  });
}

// ---- curves of the selected event, with their keys

function renderCurves() {
  const list = $("curve-list");
  list.textContent = "";
  const e = state.model && state.model.events[state.selected];
  if (!e) { $("curves-title").textContent = "Curves"; return; }
  const params = animatedParams(e);
  $("curves-title").textContent = "Curves of " + eventName(e) + (params.length ? "" : ": none (every parameter is constant)");
  const width = Math.max(300, list.clientWidth - 4);
  for (const a of params) drawCurve(list, e, a, width);
  showKeyEditor();
}

function niceTicks(lo, hi) {
  const span = hi - lo, raw = span / 4, mag = Math.pow(10, Math.floor(Math.log10(raw)));
  const step = [1, 2, 5, 10].map((f) => f * mag).find((s) => s >= raw) || raw;
  const out = [];
  for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-6; v += step) out.push(v);
  return out;
}

function drawCurve(list, e, a, width) {
  const box = document.createElement("div");
  box.className = "curve-box";
  const name = document.createElement("div");
  name.className = "curve-name";
  name.textContent = a.c.kind + " " + a.c.action + " " + a.p.name + "  " + a.p.mode +
    (a.p.sine ? "(freq=" + a.p.sine.freq + ", amp=" + a.p.sine.amp + ", offset=" + a.p.sine.offset + ", phase=" + a.p.sine.phase + ")" : "") +
    "  " + (a.p.place || "");
  box.appendChild(name);
  const svg = el("svg", { class: "curve-svg", width, height: CURVE_HEIGHT, "data-command": a.ci, "data-param": a.pi });
  box.appendChild(svg);
  list.appendChild(box);
  const cv = a.p.curve;
  let lo = cv.lo, hi = cv.hi;
  for (const k of a.p.keys || []) { lo = Math.min(lo, k.value); hi = Math.max(hi, k.value); }
  if (hi - lo < 1e-6) { lo -= 0.5; hi += 0.5; }
  const pad = (hi - lo) * 0.1;
  lo -= pad; hi += pad;
  const left = 48, right = width - 10;
  const t0 = e.startTick, t1 = e.startTick + Math.max(e.lengthTick, 1);
  const view = {
    x: (tick) => left + (tick - t0) / (t1 - t0) * (right - left),
    tick: (x) => t0 + (x - left) / (right - left) * (t1 - t0),
    y: (v) => CURVE_PAD + (hi - v) / (hi - lo) * (CURVE_HEIGHT - 2 * CURVE_PAD),
    value: (y) => hi - (y - CURVE_PAD) / (CURVE_HEIGHT - 2 * CURVE_PAD) * (hi - lo),
    span: hi - lo,
  };
  el("line", { x1: left, x2: left, y1: 4, y2: CURVE_HEIGHT - 4, class: "axis" }, svg);
  for (const v of niceTicks(lo, hi)) {
    const y = view.y(v);
    el("line", { x1: left - 4, x2: right, y1: y, y2: y, class: "axis", "stroke-opacity": 0.35 }, svg);
    const t = el("text", { x: 4, y: y + 3, class: "axis-label" }, svg);
    t.textContent = strip(v.toPrecision(4));
  }
  const pts = cv.ticks.map((t, i) => view.x(t).toFixed(1) + "," + view.y(cv.values[i]).toFixed(1));
  el("polyline", { points: pts.join(" "), class: "curve" }, svg);
  (a.p.keys || []).forEach((k, ki) => {
    const tick = keyShowTick(e, k.localTick);
    const sel = state.selectedKey && state.selectedKey.command === a.ci && state.selectedKey.param === a.pi && state.selectedKey.key === ki;
    const c = el("circle", { cx: view.x(tick), cy: view.y(k.value), r: 6, class: "key" + (sel ? " selected" : ""),
      "data-command": a.ci, "data-param": a.pi, "data-key": ki }, svg);
    const title = el("title", {}, c);
    title.textContent = "key " + (ki + 1) + ": " + k.positionText + ":" + k.valueText;
    c.addEventListener("mousedown", (ev) => keyDown(ev, e, a, ki, view, svg));
  });
}

// A key's local tick as a tick of the show (the event's speed and offset undone).
function keyShowTick(e, localTick) { return e.startTick + (localTick - e.offsetTick) / (e.speed || 1); }
function showLocalTick(e, tick) { return nearest((tick - e.startTick) * e.speed) + e.offsetTick; }

function keyDown(ev, e, a, ki, view, svg) {
  ev.preventDefault();
  ev.stopPropagation();
  const keys = a.p.keys, k = keys[ki];
  const x0 = svgX(svg, ev.clientX), y0 = svgY(svg, ev.clientY);
  const circle = ev.target;
  let moved = false, local = k.localTick, value = k.value;
  const L = e.lengthTick;
  // A key stays between its neighbours (it may reach them): keys are read in order.
  const lowLocal = ki > 0 ? keys[ki - 1].localTick : 0;
  const highLocal = ki + 1 < keys.length ? keys[ki + 1].localTick : Infinity;
  const move = (mv) => {
    const dx = svgX(svg, mv.clientX) - x0, dy = svgY(svg, mv.clientY) - y0;
    if (Math.abs(dx) + Math.abs(dy) > 2) moved = true;
    if (!moved) return;
    const tick = view.tick(view.x(keyShowTick(e, k.localTick)) + dx);
    local = Math.abs(dx) < 2 ? k.localTick : Math.min(highLocal, Math.max(lowLocal, showLocalTick(e, Math.round(tick))));
    value = Math.abs(dy) < 2 ? k.value : view.value(view.y(k.value) + dy);
    circle.setAttribute("cx", view.x(keyShowTick(e, local)));
    circle.setAttribute("cy", view.y(value));
    $("clock").textContent = positionText(local, L) + " : " + valueText(value, view.span);
  };
  const up = () => {
    state.selectedKey = { command: a.ci, param: a.pi, key: ki };
    if (!moved) { renderCurves(); return; }
    const base = { event: e.index, command: a.ci, param: a.pi, key: ki };
    const changes = [];
    if (local !== k.localTick) changes.push(Object.assign({ what: "key position", text: positionText(local, L) }, base));
    if (value !== k.value) changes.push(Object.assign({ what: "key value", text: valueText(value, view.span) }, base));
    if (changes.length) edit(changes); else renderCurves();
  };
  startDrag(move, up);
}

function showKeyEditor() {
  const form = $("key-editor");
  const e = state.model && state.model.events[state.selected];
  const s = state.selectedKey;
  const p = e && s && e.commands[s.command] && e.commands[s.command].params[s.param];
  const k = p && p.keys && p.keys[s.key];
  form.hidden = !k;
  if (!k) return;
  $("key-name").textContent = p.name + " key " + (s.key + 1);
  $("key-position").value = k.positionText;
  $("key-value").value = k.valueText;
}

function keyEditorSubmit(ev) {
  ev.preventDefault();
  const e = state.model.events[state.selected], s = state.selectedKey;
  const k = e.commands[s.command].params[s.param].keys[s.key];
  const base = { event: e.index, command: s.command, param: s.param, key: s.key };
  const changes = [];
  const pos = $("key-position").value.trim(), val = $("key-value").value.trim();
  if (pos !== k.positionText) changes.push(Object.assign({ what: "key position", text: pos }, base));
  if (val !== k.valueText) changes.push(Object.assign({ what: "key value", text: val }, base));
  if (changes.length) edit(changes);
}

// ---- edits, undo and redo

function versions() {
  const v = {};
  for (const p of (state.model && state.model.parts) || []) v[p.source] = p.version;
  return v;
}

function say(text) {
  const m = $("message");
  m.textContent = text;
  m.hidden = !text;
}

async function edit(changes) {
  const r = await postJson("/api/edit", { versions: state.modelVersions || versions(), changes });
  done(r, state.undo, true);
}

async function replay(from, to) {
  const step = from.pop();
  if (!step) return;
  const r = await postJson("/api/replace", step);
  done(r, to, false);
}

// An edit's answer: its undo goes on the stack; a refusal is said, and a file that changed on
// disk is read again.
function done(r, stack, fresh) {
  if (r.ok) {
    stack.push({ source: r.source, version: r.version, replacements: r.undo });
    if (fresh) state.redo = [];
    say("");
  } else {
    say(r.error || "the edit was refused");
    if (r.changed) {
      const source = (r.error || "").split(" ")[0];
      state.undo = state.undo.filter((s) => s.source !== source);
      state.redo = state.redo.filter((s) => s.source !== source);
    }
  }
  updateUndo();
  loadModel();
}

function updateUndo() {
  $("undo").disabled = !state.undo.length;
  $("redo").disabled = !state.redo.length;
}

// ---- the model and the player's status

async function loadModel() {
  const m = await getJson("/api/model");
  // The timeline's own tempo fills the bpm box and locks it; without one the author's stays.
  if (!m.error) {
    const own = m.bpm > 0, hadOwn = $("bpm").disabled;
    $("bpm").disabled = own;
    if (own) $("bpm").value = String(m.bpm);
    else if (hadOwn) $("bpm").value = localStorage.getItem("tovexa-studio-bpm") || "";
  }
  if (m.error) {
    state.modelError = m.error;
    // The page keeps the last timeline that read, but edits need the files as they are now.
    state.modelVersions = {};
    for (const p of m.parts || []) state.modelVersions[p.source] = p.version;
    if (!state.model) state.model = { name: "", end: 1, endTick: 60, markers: [], events: [], parts: m.parts };
  } else {
    state.modelError = "";
    state.modelVersions = null;
    state.model = m;
    if (state.selected >= m.events.length) state.selected = -1;
    if (!state.zoomChosen) {
      // The whole show fits the window until the author zooms.
      const zoom = $("zoom");
      zoom.value = Math.max(parseFloat(zoom.min), Math.min(parseFloat(zoom.max), (window.innerWidth - GUTTER - 30) / showSeconds()));
      state.zoomChosen = true;
    }
  }
  showProblem();
  // A drag in progress keeps the picture it started on; the new one is drawn when it ends.
  if (state.dragging) state.redrawAfterDrag = true;
  else redrawAll();
  document.body.dataset.loads = String(state.status.loads);
  document.body.dataset.modelReads = String((parseInt(document.body.dataset.modelReads || "0", 10)) + 1);
}

function redrawAll() {
  render();
  showDetails();
  renderCurves();
}

// Every drag goes through here: moves and the end go to the window, and nothing redraws the
// picture under the pointer until it ends.
function startDrag(move, up) {
  state.dragging = true;
  state.lastDrag = { moves: 0, at: Date.now() };
  const counted = (ev) => { state.lastDrag.moves++; move(ev); };
  const onUp = (ev) => {
    state.lastDrag.ended = Date.now();
    window.removeEventListener("mousemove", counted);
    window.removeEventListener("mouseup", onUp);
    state.dragging = false;
    if (state.redrawAfterDrag) { state.redrawAfterDrag = false; redrawAll(); }
    up(ev);
  };
  window.addEventListener("mousemove", counted);
  window.addEventListener("mouseup", onUp);
}

function showProblem() {
  const text = [state.modelError, state.status.problem].filter((t, i, all) => t && all.indexOf(t) === i).join("\n");
  $("problem").textContent = text;
  $("problem").hidden = !text;
}

function listen() {
  const source = new EventSource(api("/api/status/stream"));
  source.onmessage = (msg) => {
    const s = JSON.parse(msg.data);
    const loopChanged = JSON.stringify(s.loop) !== JSON.stringify(state.status.loop);
    state.status = s;
    if (s.loads !== state.seenLoads || s.problem !== state.seenProblem) {
      state.seenLoads = s.loads;
      state.seenProblem = s.problem;
      $("loads").textContent = "loaded " + s.loads + "×";
      loadModel();
    } else if (loopChanged) {
      render();
    }
    movePlayhead();
  };
  source.onerror = () => say("The player does not answer (it may have ended); the page tries again.");
  source.onopen = () => { if ($("message").textContent.startsWith("The player does not answer")) say(""); };
}

// ---- keys and buttons

function onKey(ev) {
  if (ev.target && (ev.target.tagName === "INPUT" || ev.target.tagName === "TEXTAREA")) return;
  if (ev.code === "Space" || ev.key === " ") {
    ev.preventDefault();
    postJson("/api/control", { pause: !state.status.paused });
  } else if ((ev.ctrlKey || ev.metaKey) && (ev.key === "z" || ev.key === "Z")) {
    ev.preventDefault();
    if (ev.shiftKey) replay(state.redo, state.undo); else replay(state.undo, state.redo);
  } else if ((ev.ctrlKey || ev.metaKey) && ev.key === "y") {
    ev.preventDefault();
    replay(state.redo, state.undo);
  }
}

function start() {
  $("bpm").value = localStorage.getItem("tovexa-studio-bpm") || "";
  $("bpm").addEventListener("change", () => { localStorage.setItem("tovexa-studio-bpm", $("bpm").value); render(); movePlayhead(); });
  $("zoom").addEventListener("input", () => { render(); renderCurves(); });
  $("play").addEventListener("click", () => postJson("/api/control", { pause: !state.status.paused }));
  $("undo").addEventListener("click", () => replay(state.undo, state.redo));
  $("redo").addEventListener("click", () => replay(state.redo, state.undo));
  $("clear-loop").addEventListener("click", () => postJson("/api/control", { loop: null }));
  $("key-editor").addEventListener("submit", keyEditorSubmit);
  document.addEventListener("keydown", onKey);
  window.addEventListener("resize", renderCurves);
  // The first status read loads the model, and every reload after it.
  getJson("/api/loudness").then((l) => { state.loudness = l; render(); listen(); });
}

// For tests and the curious: the page's state and its scale.
window.studio = { state, xOf, secondsAt };
start();
