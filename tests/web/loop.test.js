// url: /app?messages=200
// Loop discipline: a pass with nothing to do writes nothing.
test('repeated passes over a settled page make no DOM change at all', async () => {
  await sleep(1500);
  const records = [];
  const observer = new MutationObserver((list) => records.push(...list));
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  for (let i = 0; i < 5; i += 1) window.__BRINDEL_SYNC_DOM__();
  await sleep(50);
  eq(records.map((r) => r.type + ':' + (r.attributeName || '')), []);
  observer.disconnect();
});

test('a pass that changed something is followed by one that changes nothing', async () => {
  const input = document.querySelector('.rich-input');
  input.focus();
  input.textContent = 'hey @h';
  getSelection().collapse(input.firstChild, 6);
  const p = document.querySelector('.workspace-message p');
  p.append(' and @here');
  let records = [];
  const observer = new MutationObserver((list) => records.push(...list));
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  window.__BRINDEL_SYNC_DOM__();
  await sleep(50);
  assert(records.length > 0, 'the first pass decorated and offered');
  records = [];
  window.__BRINDEL_SYNC_DOM__();
  window.__BRINDEL_SYNC_DOM__();
  await sleep(50);
  eq(records.map((r) => r.type + ':' + (r.attributeName || '') + ':' + (r.target.id || r.target.className)), []);
  observer.disconnect();
  input.textContent = '';
  window.__BRINDEL_SYNC_DOM__();
});
