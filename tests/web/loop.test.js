// url: /app?messages=200
// Loop discipline: a pass with nothing to do writes nothing.
const WATCH = { subtree: true, childList: true, attributes: true, characterData: true };
const describe = (records) => records.map((r) => r.type + ':' + (r.attributeName || '') + ':' + (r.target.id || r.target.className));

// Two frames without any change to the document, from the page or from the loop.
async function settled() {
  const observer = new MutationObserver(() => {});
  observer.observe(document, WATCH);
  await nextFrame();
  await nextFrame();
  const quiet = observer.takeRecords().length === 0;
  observer.disconnect();
  return quiet;
}

test('repeated passes over a settled page make no DOM change at all', async () => {
  await waitFor(settled, 'a settled page', 6000);
  const observer = new MutationObserver(() => {});
  observer.observe(document, WATCH);
  for (let i = 0; i < 5; i += 1) window.__BRINDEL_SYNC_DOM__();
  eq(describe(observer.takeRecords()), []);
  observer.disconnect();
});

test('a pass that changed something is followed by one that changes nothing', async () => {
  const input = document.querySelector('.rich-input');
  input.focus();
  input.textContent = 'hey @h';
  getSelection().collapse(input.firstChild, 6);
  const p = document.querySelector('.workspace-message p');
  p.append(' and @here');
  const records = [];
  const observer = new MutationObserver((list) => records.push(...list));
  observer.observe(document, WATCH);
  try {
    window.__BRINDEL_SYNC_DOM__();
    // The passes that the loop's own observer runs for these changes come before the frame.
    await nextFrame();
    records.push(...observer.takeRecords());
    assert(records.length > 0, 'the first pass decorated and offered');
    records.length = 0;
    window.__BRINDEL_SYNC_DOM__();
    window.__BRINDEL_SYNC_DOM__();
    await nextFrame();
    records.push(...observer.takeRecords());
    eq(describe(records), []);
  } finally {
    observer.disconnect();
    input.textContent = '';
    window.__BRINDEL_SYNC_DOM__();
  }
});
