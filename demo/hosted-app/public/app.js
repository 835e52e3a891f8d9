// The substitute channel view: what a browser build of the chat app does, on loopback.
(function () {
  'use strict';

  const CHANNELS = {
    '6f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f': 'general',
    '7a2b3c4d-5e6f-4a1b-9c2d-3e4f5a6b7c8d': 'random',
  };
  const MEMBERS = [
    { id: '11111111-1111-4111-8111-111111111111', name: 'Ana' },
    { id: '22222222-2222-4222-8222-222222222222', name: 'Ben' },
  ];
  const HEADERS = { apikey: 'demo-anon-key', Authorization: 'Bearer demo-session', 'Content-Type': 'application/json' };
  const params = new URLSearchParams(window.location.search);
  const log = document.getElementById('log');
  let unread = 0;

  function channelId() {
    const match = /\/w\/[^/]+\/c\/([0-9a-f-]{36})/.exec(window.location.pathname);
    return match ? match[1] : '6f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f';
  }
  const channelName = () => CHANNELS[channelId()] || 'general';

  function updateTitle() {
    document.title = (unread > 0 ? '(' + unread + ') ' : '') + '#' + channelName() + ' | Brindel';
  }

  function message(author, text, image) {
    const item = document.createElement('div');
    item.className = 'workspace-message';
    const who = document.createElement('div');
    who.className = 'author';
    who.textContent = author;
    const prose = document.createElement('div');
    prose.className = 'prose-message';
    const p = document.createElement('p');
    p.textContent = text;
    prose.appendChild(p);
    item.append(who, prose);
    if (image) {
      const img = document.createElement('img');
      img.loading = 'lazy';
      img.src = image;
      img.alt = '';
      item.appendChild(img);
    }
    return item;
  }

  function renderChannel() {
    const count = Number(params.get('messages') || '30');
    const items = [];
    for (let i = 1; i <= count; i += 1) {
      const late = params.get('late') !== '0' && i % 10 === 0;
      items.push(message(i % 2 ? 'Ana' : 'Ben', '#' + channelName() + ' message ' + i + (i === 5 ? ' — heads up @here: lunch' : ''),
        late ? '/img/late.png?delay=' + (300 + i * 20) + '&h=' + (200 + i) : null));
    }
    log.replaceChildren(...items);
    document.querySelector('.rich-input').setAttribute('aria-label', 'Message #' + channelName());
    updateTitle();
  }

  function arrive(event) {
    log.appendChild(message(event.author, event.text));
    if (!document.hidden) return;
    unread += 1;
    updateTitle();
    const notification = new Notification(event.author + ' in #' + channelName(), { body: event.text, tag: 'msg-' + event.id });
    notification.onclick = () => {
      window.focus();
      unread = 0;
      updateTitle();
    };
  }

  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && unread > 0) {
      unread = 0;
      updateTitle();
    }
  });

  document.getElementById('simulate').addEventListener('click', () => {
    setTimeout(() => fetch('/control/message', { method: 'POST', body: JSON.stringify({ author: 'Ana', text: 'Are you there?' }) }), 3000);
  });

  document.querySelectorAll('.channel-link').forEach((link) => {
    link.addEventListener('click', (event) => {
      event.preventDefault();
      history.pushState({}, '', link.getAttribute('href'));
      renderChannel();
    });
  });
  window.addEventListener('popstate', renderChannel);

  const input = document.querySelector('.rich-input');
  input.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.shiftKey) return;
    event.preventDefault();
    const text = input.textContent.trim();
    if (!text) return;
    input.textContent = '';
    log.appendChild(message('You', text));
    fetch('/rest/v1/messages', {
      method: 'POST',
      headers: HEADERS,
      body: JSON.stringify({ body: text, mentions: [], channel_id: channelId() }),
    });
  });

  const mentionButton = document.querySelector("button[aria-label='Mention a member']");
  mentionButton.addEventListener('click', () => {
    const open = document.querySelector('.page-mentions');
    if (open) {
      open.remove();
      return;
    }
    const list = document.createElement('ul');
    list.className = 'page-mentions';
    list.setAttribute('role', 'listbox');
    list.setAttribute('aria-label', 'Mention a member');
    for (const member of MEMBERS) {
      const li = document.createElement('li');
      li.setAttribute('role', 'option');
      li.textContent = '@' + member.name;
      list.appendChild(li);
    }
    document.querySelector('.workspace-composer').appendChild(list);
  });

  document.querySelector("input[type='file']").addEventListener('change', (event) => {
    const names = Array.from(event.target.files || []).map((file) => {
      const li = document.createElement('li');
      li.textContent = file.name;
      return li;
    });
    document.getElementById('picked-files').replaceChildren(...names);
  });

  // The PDF renderer hook, with pdf.js.
  window.__BRINDEL_RENDER_PDF__ = async function (source, host) {
    const pdfjs = await import('/vendor/pdfjs/pdf.min.mjs');
    pdfjs.GlobalWorkerOptions.workerSrc = '/vendor/pdfjs/pdf.worker.min.mjs';
    const doc = await pdfjs.getDocument(source).promise;
    for (let n = 1; n <= doc.numPages; n += 1) {
      const page = await doc.getPage(n);
      const viewport = page.getViewport({ scale: 1 });
      const ratio = window.devicePixelRatio || 1;
      const canvas = document.createElement('canvas');
      canvas.width = Math.ceil(viewport.width * ratio);
      canvas.height = Math.ceil(viewport.height * ratio);
      canvas.dataset.cssWidth = String(viewport.width);
      canvas.dataset.cssHeight = String(viewport.height);
      host.appendChild(canvas);
      await page.render({ canvasContext: canvas.getContext('2d'), viewport: page.getViewport({ scale: ratio }) }).promise;
    }
  };

  if (typeof Notification === 'function') Notification.requestPermission();

  const events = new EventSource('/events');
  events.onmessage = (event) => arrive(JSON.parse(event.data));
  renderChannel();
})();
