// Runs in every frame, before the frame's own scripts. A frame whose origin differs from
// the top document's gets its alert, confirm and prompt answered at once, with no dialog:
// the engine does not tell the shell which frame asks for a script dialog, so the frame
// must refuse them itself. The replacements cannot be undone from inside the frame, and
// every frame it can make (about:blank, srcdoc, data:) runs this script too; frames of
// other origins cannot reach the top document's own functions.
if (window.top === window) return;
const ancestors = window.location.ancestorOrigins;
const topOrigin = ancestors && ancestors.length > 0 ? ancestors[ancestors.length - 1] : 'null';
// An opaque origin ("null") is never the top document's.
if (topOrigin !== 'null' && topOrigin === window.origin) return;
const answers = { alert: undefined, confirm: false, prompt: null };
for (const [name, answer] of Object.entries(answers)) {
  const refused = { [name]() { return answer; } }[name];
  Object.defineProperty(window, name, { value: refused, writable: false, enumerable: true, configurable: false });
}
