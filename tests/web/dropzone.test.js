// url: /app
// The composer file drop zone.
const HIGHLIGHT = ['border-primary', 'ring-2', 'ring-primary/20'];
const surface = () => document.querySelector('.composer-surface');
const highlighted = () => HIGHLIGHT.every((c) => surface().classList.contains(c));
const cleared = () => HIGHLIGHT.every((c) => !surface().classList.contains(c));

function filesTransfer(...names) {
  const dt = new DataTransfer();
  for (const name of names) dt.items.add(new File([name], name, { type: 'text/plain' }));
  return dt;
}

function drag(type, target, dataTransfer, init = {}) {
  const event = new DragEvent(type, Object.assign({ bubbles: true, cancelable: true, dataTransfer }, init));
  target.dispatchEvent(event);
  return event;
}

// A drag whose types name files but whose file list is empty, as an engine may report it.
function emptyFileDrag(type, target) {
  const event = new DragEvent(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'dataTransfer', { value: { files: [], types: ['Files'], dropEffect: 'none' } });
  target.dispatchEvent(event);
  return event;
}

test('a text drag is left alone; a file drag over the surface highlights it and copies', async () => {
  const text = new DataTransfer();
  text.setData('text/plain', 'hello');
  const input = document.querySelector('.rich-input');
  eq(drag('dragenter', input, text).defaultPrevented, false);
  eq(drag('dragover', input, text).defaultPrevented, false);
  assert(cleared(), 'no highlight for text');
  const files = filesTransfer('a.txt');
  assert(drag('dragenter', input, files).defaultPrevented, 'dragenter prevented');
  assert(highlighted(), 'highlighted');
  // A script-made DataTransfer ignores dropEffect; an engine-like one records it.
  const over = new DragEvent('dragover', { bubbles: true, cancelable: true });
  const transfer = { files: [], types: ['Files'], dropEffect: 'none' };
  Object.defineProperty(over, 'dataTransfer', { value: transfer });
  document.querySelector('.workspace-message-log').dispatchEvent(over);
  assert(over.defaultPrevented, 'the whole window accepts files');
  eq(transfer.dropEffect, 'copy');
});

test('dragleave keeps the highlight inside the surface and clears it outside', async () => {
  const files = filesTransfer('a.txt');
  drag('dragover', surface(), files);
  drag('dragleave', surface(), files, { relatedTarget: document.querySelector('.rich-input') });
  assert(highlighted(), 'still over the surface');
  drag('dragleave', surface(), files, { relatedTarget: document.body });
  assert(cleared(), 'left the surface');
  drag('dragover', surface(), files);
  drag('dragleave', document.querySelector('.rich-input'), files);
  assert(cleared(), 'no related target clears');
});

test('dropping two files fills the file input in order, fires one change, and hides the drop from the page', async () => {
  const input = document.querySelector(".workspace-composer input[type='file']");
  const composer = document.querySelector('.workspace-composer');
  let pageDrops = 0;
  let changes = 0;
  const onDrop = () => (pageDrops += 1);
  const onChange = (e) => {
    changes += 1;
    assert(e.bubbles, 'bubbling change');
  };
  composer.addEventListener('drop', onDrop);
  document.addEventListener('change', onChange);
  drag('dragover', surface(), filesTransfer('x'));
  const drop = drag('drop', document.querySelector('.rich-input'), filesTransfer('first.txt', 'second.txt'));
  assert(drop.defaultPrevented, 'prevented');
  eq([...input.files].map((f) => f.name), ['first.txt', 'second.txt']);
  eq(changes, 1);
  eq(pageDrops, 0);
  assert(cleared(), 'highlight cleared by the drop');
  eq([...document.querySelectorAll('#picked-files li')].map((li) => li.textContent), ['first.txt', 'second.txt']);
  // A part of the composer outside its surface takes files too.
  drag('drop', document.getElementById('picked-files'), filesTransfer('third.txt'));
  eq([...input.files].map((f) => f.name), ['third.txt']);
  composer.removeEventListener('drop', onDrop);
  document.removeEventListener('change', onChange);
});

test('drops outside every composer are swallowed, but still seen by the page', async () => {
  let seen = 0;
  const onDrop = () => (seen += 1);
  document.addEventListener('drop', onDrop);
  const drop = drag('drop', document.querySelector('.workspace-message-log'), filesTransfer('a.txt'));
  assert(drop.defaultPrevented, 'swallowed');
  const empty = emptyFileDrag('drop', document.querySelector('.workspace-message-log'));
  assert(empty.defaultPrevented, 'an empty file drop outside is swallowed too');
  eq(seen, 2);
  document.removeEventListener('drop', onDrop);
});

test('an empty file list on a composer, or a composer without an input, falls through to the page', async () => {
  drag('dragover', surface(), filesTransfer('x'));
  const empty = emptyFileDrag('drop', document.querySelector('.rich-input'));
  eq(empty.defaultPrevented, false);
  assert(cleared(), 'highlight cleared');
  const inst = await freshInstance();
  inst.doc.body.innerHTML = '<div class="workspace-composer"><div class="composer-surface"><div class="rich-input">x</div></div></div>';
  let pageSaw = 0;
  inst.doc.querySelector('.workspace-composer').addEventListener('drop', () => (pageSaw += 1));
  const dt = new inst.win.DataTransfer();
  dt.items.add(new inst.win.File(['a'], 'a.txt'));
  const event = new inst.win.DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt });
  inst.doc.querySelector('.rich-input').dispatchEvent(event);
  eq([event.defaultPrevented, pageSaw], [false, 1]);
  inst.dispose();
});
