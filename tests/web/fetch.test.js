// url: /w/acme/c/6f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f
// Message request rewriting.
const CHANNEL = '6f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f';
const U1 = '11111111-1111-4111-8111-111111111111';
const U2 = '22222222-2222-4222-8222-222222222222';
const AGENT = 'aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa';

// An instance whose engine fetch is a recorder answering from a table.
async function withBackend(answers = {}) {
  const calls = [];
  const inst = await freshInstance({
    path: '/w/acme/c/' + CHANNEL + '?bare=1',
    before: (win) => {
      win.fetch = (resource, options) => {
        const url = typeof resource === 'string' ? resource : resource.url || resource.href;
        calls.push({ url: String(url), options });
        for (const [pattern, answer] of Object.entries(answers)) {
          if (String(url).includes(pattern)) {
            if (answer instanceof Error) return Promise.reject(answer);
            return Promise.resolve(new win.Response(JSON.stringify(answer.body), { status: answer.status || 200 }));
          }
        }
        return Promise.resolve(new win.Response('{}', { status: 201 }));
      };
    },
  });
  return { inst, calls };
}

const members = { body: [{ user_id: U1 }, { user_id: '' }, { user_id: U2 }, { user_id: AGENT }] };
const agents = { body: [{ id: AGENT }] };
const post = (body, extra = {}) =>
  Object.assign({ method: 'POST', headers: { apikey: 'k', Authorization: 'Bearer s' }, body: JSON.stringify(body) }, extra);

test('a message with @here mentions every non-agent member, in response order, after the existing ids', async () => {
  const { inst, calls } = await withBackend({ channel_members: members, agents });
  await inst.win.fetch('https://db.example.net/rest/v1/messages?select=*', post({ body: '@here standup now', mentions: [U2, U2], channel_id: CHANNEL, x: 1 }));
  eq(calls.length, 3);
  eq(calls[0].url, 'https://db.example.net/rest/v1/channel_members?select=user_id&channel_id=eq.' + CHANNEL);
  eq(calls[1].url, 'https://db.example.net/rest/v1/agents?select=id');
  eq([calls[0].options.headers.get('apikey'), calls[1].options.headers.get('authorization')], ['k', 'Bearer s']);
  eq(Object.keys(calls[0].options), ['headers']);
  eq(calls[2].url, 'https://db.example.net/rest/v1/messages?select=*');
  eq(calls[2].options.body, JSON.stringify({ body: '@here standup now', mentions: [U2, U1], channel_id: CHANNEL, x: 1 }));
  eq(calls[2].options.headers, { apikey: 'k', Authorization: 'Bearer s' });
  inst.dispose();
});

test('what counts as a standalone @here, and which requests are messages', async () => {
  const { inst, calls } = await withBackend({ channel_members: members, agents });
  const rewritten = async (url, options) => {
    const before = calls.length;
    await inst.win.fetch(url, options);
    return calls.length - before === 3;
  };
  const M = location.origin + '/rest/v1/messages';
  const cases = [
    [M, post({ body: 'done @here.', mentions: [] }), true],
    [M, post({ body: 'HEY @HERE', mentions: [] }), true],
    [M + '?id=eq.1', post({ body: '@here', mentions: [] }, { method: 'patch' }), true],
    [M, post({ body: 'a@here', mentions: [] }), false],
    [M, post({ body: '@heres', mentions: [] }), false],
    [M, post({ body: '@here', mentions: 'x' }), false],
    [M, post({ body: '@here' }), false],
    [M, post({ body: 5, mentions: [] }), false],
    [M, post({ body: '@here', mentions: [] }, { method: 'PUT' }), false],
    [M, post({ body: '@here', mentions: [] }, { method: 'DELETE' }), false],
    [M, { body: JSON.stringify({ body: '@here', mentions: [] }) }, false],
    [M + '_archive', post({ body: '@here', mentions: [] }), false],
    [M, post({ body: '@here', mentions: [] }, { body: new Blob(['x']) }), false],
    [M, { method: 'POST', body: 'not json' }, false],
    ['/rest/v1/messages', post({ body: '@here', mentions: [] }), false], // not absolute
  ];
  for (const [url, options, expected] of cases) {
    eq(await rewritten(url, options), expected, url + ' ' + options.method + ' ' + String(options.body));
  }
  const before = calls.length;
  await inst.win.fetch(new inst.win.Request(M, { method: 'POST', body: JSON.stringify({ body: '@here', mentions: [] }) }));
  eq(calls.length - before, 1, 'a request object alone passes untouched');
  await inst.win.fetch(new inst.win.URL(M), post({ body: '@here', mentions: [] }));
  eq(calls.length - before, 4, 'a URL object is read by its href');
  inst.dispose();
});

test('failures leave the request as the page wrote it', async () => {
  const body = { body: '@here', mentions: [U1] };
  const cases = [
    [{ channel_members: { status: 500, body: [] }, agents }, JSON.stringify({ ...body, channel_id: CHANNEL })],
    [{ channel_members: new Error('offline'), agents }, JSON.stringify({ ...body, channel_id: CHANNEL })],
    [{ channel_members: members, agents: new Error('offline') }, JSON.stringify({ ...body, channel_id: CHANNEL })],
    [{ channel_members: members, agents: { status: 401, body: {} } },
      JSON.stringify({ body: '@here', mentions: [U1, U2, AGENT], channel_id: CHANNEL })],
    [{ channel_members: { body: { not: 'rows' } }, agents }, JSON.stringify({ ...body, channel_id: CHANNEL })],
  ];
  for (const [answers, expected] of cases) {
    const { inst, calls } = await withBackend(answers);
    const response = await inst.win.fetch(location.origin + '/rest/v1/messages', post({ ...body, channel_id: CHANNEL }));
    eq(response.status, 201);
    eq(calls[calls.length - 1].options.body, expected, JSON.stringify(Object.keys(answers)));
    inst.dispose();
  }
});

test('the channel comes from the route when the body has none; a body id is encoded into the query', async () => {
  const { inst, calls } = await withBackend({ channel_members: members, agents });
  await inst.win.fetch(location.origin + '/rest/v1/messages?id=eq.9', post({ body: '@here', mentions: [] }, { method: 'PATCH' }));
  eq(calls[0].url, location.origin + '/rest/v1/channel_members?select=user_id&channel_id=eq.' + CHANNEL);
  calls.length = 0;
  await inst.win.fetch(location.origin + '/rest/v1/messages', post({ body: '@here', mentions: [], channel_id: 'x&select=*' }));
  eq(calls[0].url, location.origin + '/rest/v1/channel_members?select=user_id&channel_id=eq.x%26select%3D*');
  inst.dispose();
  const off = await freshInstance({
    path: '/app?bare=1',
    before: (win) => {
      win.fetch = (...args) => {
        off.calls.push(args);
        return Promise.resolve(new win.Response('{}'));
      };
    },
  });
  off.calls = [];
  await off.win.fetch(location.origin + '/rest/v1/messages', post({ body: '@here', mentions: [] }));
  eq(off.calls.length, 1, 'no route channel: unchanged');
  off.dispose();
});

test('end to end against the substitute backend', async () => {
  await fetch('/control/reset', { method: 'POST' });
  const response = await fetch(location.origin + '/rest/v1/messages', post({ body: 'lunch? @here', mentions: [] }, { headers: { apikey: 'demo' } }));
  eq(response.status, 201);
  const recorded = await (await fetch('/control/recorded')).json();
  const write = recorded.find((r) => r.url === '/rest/v1/messages');
  eq(JSON.parse(write.body).mentions, [U1, U2]);
  eq(recorded.filter((r) => r.method === 'GET').map((r) => r.headers.apikey), ['demo', 'demo']);
});
