// The desktop test's probe, loaded only by the program's test flavour (see
// test_flavour_page_probe.cpp). Pressing its button (through the
// accessibility tree, as everything else) lists every text the page renders
// for a sighted user, each as "control:" or "text:" and the text, in the name of a note that appears
// beside it (separated by U+241E): text nodes whose element is displayed and visible, outside
// anything hidden from assistive technology, option lists left out (a closed
// list shows only its choice, which its combo box carries).
(() => {
  const PROBE = 'mv-test-probe';
  // A text inside one of these is its name; any other must be the text of a node.
  const CONTROLS = 'button, a[href], label, select, [role="switch"], [role="button"], [role="tab"]';
  const skipped = new Set(['SCRIPT', 'STYLE', 'TITLE', 'OPTION', 'NOSCRIPT', 'TEMPLATE']);

  function shown(element) {
    for (let e = element; e; e = e.parentElement) {
      if (e.getAttribute('aria-hidden') === 'true' || e.hasAttribute('data-test-probe')) return false;
      if (skipped.has(e.tagName)) return false;
    }
    if (typeof element.checkVisibility === 'function') {
      if (!element.checkVisibility({ visibilityProperty: true, contentVisibilityAuto: true })) return false;
    }
    return element.getClientRects().length > 0;
  }

  function renderedTexts() {
    const out = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.data.replace(/\s+/g, ' ').trim();
      if (text && node.parentElement && shown(node.parentElement)) {
        out.push(`${node.parentElement.closest(CONTROLS) ? 'control' : 'text'}:${text}`);
      }
    }
    return out;
  }

  function install() {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.testProbe = '';
    button.setAttribute('aria-label', PROBE);
    button.style.cssText = 'position:fixed;left:0;bottom:0;width:2px;height:2px;opacity:0.01;z-index:2147483647';
    button.addEventListener('click', () => {
      document.querySelectorAll('[data-test-probe-out]').forEach((n) => n.remove());
      const note = document.createElement('div');
      note.dataset.testProbe = '';
      note.dataset.testProbeOut = '';
      note.setAttribute('role', 'note');
      note.setAttribute('aria-label', [`${PROBE}:`, ...renderedTexts()].join('\u241e'));
      note.style.cssText = 'position:fixed;left:0;bottom:0;width:2px;height:2px;opacity:0.01';
      document.body.appendChild(note);
    });
    document.body.appendChild(button);
  }

  if (document.body) install();
  else document.addEventListener('DOMContentLoaded', install);
})();
