// Message request rewriting: a message saved with a standalone "@here" mentions every
// non-agent member of its channel, read from the backend with the page's own request
// headers. Everything else passes untouched, and any failure sends the page's request
// as the page wrote it.
const nativeFetch = window.fetch.bind(window);

function routeChannelId() {
  const match = /\/w\/[^/]+\/c\/([0-9a-f-]{36})/i.exec(window.location.pathname);
  return match ? match[1] : '';
}

// Every later fetch of the page, and of this layer, goes through here.
window.fetch = async function (resource, options) {
  let effective = options;
  try {
    const urlText =
      typeof resource === 'string' ? resource : resource instanceof URL ? resource.href : resource.url;
    const method = options && options.method ? String(options.method).toUpperCase() : 'GET';
    if (
      (method === 'POST' || method === 'PATCH') &&
      /\/rest\/v1\/messages\b/.test(String(urlText)) &&
      typeof options.body === 'string'
    ) {
      const message = JSON.parse(options.body);
      const text = message && typeof message.body === 'string' ? message.body : '';
      if (desktop.hasStandaloneHere(text) && Array.isArray(message.mentions)) {
        const restOrigin = new URL(String(urlText)).origin;
        const headers = new Headers(options.headers || undefined);
        const channelId = message.channel_id ? String(message.channel_id) : routeChannelId();
        if (channelId) {
          const [members, agents] = await Promise.all([
            nativeFetch(
              restOrigin + '/rest/v1/channel_members?select=user_id&channel_id=eq.' + encodeURIComponent(channelId),
              { headers },
            ),
            nativeFetch(restOrigin + '/rest/v1/agents?select=id', { headers }),
          ]);
          if (members.ok) {
            const memberRows = await members.json();
            const agentRows = agents.ok ? await agents.json() : [];
            const agentIds = new Set(Array.isArray(agentRows) ? agentRows.map((row) => row && row.id) : []);
            const memberIds = Array.isArray(memberRows)
              ? memberRows.map((row) => row && row.user_id).filter((id) => id && !agentIds.has(id))
              : [];
            message.mentions = Array.from(new Set([...message.mentions, ...memberIds]));
            effective = Object.assign({}, options, { body: JSON.stringify(message) });
          }
        }
      }
    }
  } catch (_) {
    effective = options;
  }
  return arguments.length > 1 ? nativeFetch(resource, effective) : nativeFetch(resource);
};
