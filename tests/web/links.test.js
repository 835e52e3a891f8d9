// url: /app
// External link interception.
async function withSpy() {
  const opened = [];
  const inst = await freshInstance({
    before: (win) => {
      win.open = (...args) => {
        opened.push(args.map(String));
        return null;
      };
    },
  });
  const link = (href, attrs = {}) => {
    const a = inst.doc.createElement('a');
    a.setAttribute('href', href);
    for (const [k, v] of Object.entries(attrs)) a.setAttribute(k, v);
    a.textContent = 'link ';
    const b = inst.doc.createElement('b');
    b.textContent = 'bold';
    a.appendChild(b);
    inst.doc.body.appendChild(a);
    return a;
  };
  const press = (target, init = {}) => {
    const event = new inst.win.MouseEvent('click', Object.assign({ bubbles: true, cancelable: true, button: 0 }, init));
    // The page's own last handler stops real navigation during the test.
    inst.doc.addEventListener('click', (e) => e.preventDefault(), { once: true });
    const seenByPage = [];
    inst.doc.body.addEventListener('click', () => seenByPage.push(true), { once: true });
    target.dispatchEvent(event);
    return { event, seenByPage: seenByPage.length > 0 };
  };
  return { inst, opened, link, press };
}

test('a plain click on a link to another site becomes window.open and still reaches the page', async () => {
  const { inst, opened, link, press } = await withSpy();
  const a = link('https://example.org/docs?a=1#x');
  const { seenByPage } = press(a.querySelector('b'));
  eq(opened, [['https://example.org/docs?a=1#x', '_blank', 'noopener']]);
  assert(seenByPage, 'the event keeps propagating');
  inst.dispose();
});

test('modified clicks, downloads, same-origin, relative, attachment and non-web links are left alone', async () => {
  const { inst, opened, link, press } = await withSpy();
  const external = link('https://example.org/');
  for (const init of [{ metaKey: true }, { ctrlKey: true }, { shiftKey: true }, { altKey: true }, { button: 1 }]) {
    press(external, init);
  }
  press(link('https://example.org/file.zip', { download: '' }));
  press(link('/w/acme/c/6f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f'));
  press(link('other-page'));
  press(link(location.origin + '/downloads'));
  press(link('mailto:team@example.org'));
  press(link('tel:+123'));
  press(link('javascript:void 0'));
  press(link('http://[broken'));
  press(link('https://db.example.net/storage/v1/object/sign/files/attachments/a.txt', { download: 'a.txt' }));
  const notALink = inst.doc.createElement('span');
  notALink.textContent = 'plain text';
  inst.doc.body.appendChild(notALink);
  press(notALink);
  eq(opened, []);
  inst.dispose();
});

test('an attachment on another origin is not sent to the browser', async () => {
  const { inst, opened, link, press } = await withSpy();
  const { event } = press(link('https://db.example.net/storage/v1/object/sign/files/attachments/42-photo.png?token=t'));
  eq(opened, []);
  assert(event.defaultPrevented, 'kept in the window');
  assert(inst.doc.getElementById('brindel-desktop-file-preview'), 'previewed instead');
  inst.dispose();
});
