// url: /app?messages=5000&late=0
// Figures for the DOM sync loop and the fetch wrapper, in WebKitGTK (run by
// bench/web_bench.sh through the web test harness). Prints figures; times nothing as a test.
function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The engine's clock is coarse (1 ms), so each sample times a batch of calls.
function timeEach(samples, fn, batch = 50) {
  const times = [];
  for (let i = 0; i < samples; i += 1) {
    const start = performance.now();
    for (let j = 0; j < batch; j += 1) fn();
    times.push((performance.now() - start) / batch);
  }
  return times;
}

function messages(count, hereEvery) {
  const box = document.createElement('div');
  for (let i = 0; i < count; i += 1) {
    box.insertAdjacentHTML('beforeend', '<div class="workspace-message"><div class="prose-message"><p>message ' + i +
      (hereEvery && i % hereEvery === 0 ? ' ping @here please' : ' nothing to see') + '</p></div></div>');
  }
  return box;
}

test('sync loop and fetch wrapper figures', async () => {
  await sleep(2000);
  const log = document.querySelector('.workspace-message-log');
  eq(log.querySelectorAll('.workspace-message').length, 5000);
  const sync = window.__BRINDEL_SYNC_DOM__;
  for (let i = 0; i < 20; i += 1) sync();
  const idle = timeEach(30, sync, 1000);
  const parts = {
    'version labels query': () => document.querySelectorAll("[data-brindel-version], [role='menu'] .font-mono").length,
    'preview marker query': () => document.querySelector('[data-brindel-file-preview]'),
    'mention lists query': () => document.querySelectorAll("ul[role='listbox'][aria-label='Mention a member']").length,
    'paragraphs query': () => document.querySelectorAll('.workspace-message .prose-message p').length,
    'lazy images query': () => log.querySelectorAll("img[loading='lazy']").length,
  };
  const partFigures = Object.entries(parts).map(([name, fn]) => name + ' ' + median(timeEach(10, fn, 20)).toFixed(3) + ' ms');

  // The straightforward form of the decoration step, for comparison: test every direct
  // text node of every paragraph, every pass.
  const pattern = /(^|\s)@here(?=$|[\s.,!?:;)])/i;
  const naive = timeEach(30, () => {
    let hits = 0;
    for (const p of document.querySelectorAll('.workspace-message .prose-message p')) {
      for (const node of p.childNodes) if (node.nodeType === 3 && node.data && pattern.test(node.data)) hits += 1;
    }
    return hits;
  });

  const first = [];
  for (let round = 0; round < 5; round += 1) {
    const box = messages(5000, 10);
    log.replaceChildren(...box.childNodes);
    const start = performance.now();
    sync();
    first.push(performance.now() - start);
    await sleep(50);
  }
  eq(log.querySelectorAll('.mention-chip').length, 500);

  // fetch: the wrapper's added cost on calls that are not message writes.
  const inst = await freshInstance({
    before: (win) => {
      const ok = new win.Response('');
      win.fetch = () => Promise.resolve(ok);
      win.__rawFetch = win.fetch;
    },
  });
  const calls = 20000;
  const measure = async (fn) => {
    const start = performance.now();
    for (let i = 0; i < calls; i += 1) await fn('/rest/v1/channels?select=*', { method: 'GET', headers: { apikey: 'k' } });
    return ((performance.now() - start) * 1000) / calls;
  };
  await measure(inst.win.fetch);
  await measure(inst.win.__rawFetch);
  const wrapped = await measure(inst.win.fetch);
  const raw = await measure(inst.win.__rawFetch);
  inst.dispose();

  const f = (ms) => ms.toFixed(3) + ' ms';
  window.__benchFigures = [
    'idle pass, 5,000 messages: median ' + f(median(idle)) + ' (' + partFigures.join('; ') + ')',
    'straightforward decoration scan alone, 5,000 messages: median ' + f(median(naive)),
    'first pass decorating 500 of 5,000 messages: median ' + f(median(first)),
    'fetch wrapper, added cost per non-message call: ' + (wrapped - raw).toFixed(2) + ' µs (wrapped ' + wrapped.toFixed(2) + ' µs, raw ' + raw.toFixed(2) + ' µs)',
  ];
  for (const line of window.__benchFigures) __log.push('figure: ' + line);
});
