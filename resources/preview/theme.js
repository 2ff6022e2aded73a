// Bootstrap styles the whole page by the root's theme attribute, and the code
// colours come in a light and a dark sheet. The page follows the program's
// own appearance, which the host tells it (the engine does not pass the
// desktop's on to the page); on paper it is always light.
(function () {
  'use strict';
  const sheets = [];
  for (const link of document.querySelectorAll('link[media*="prefers-color-scheme"]'))
    sheets.push({ link: link, dark: link.media.indexOf('dark') >= 0 });
  let appearance = 'light';
  function apply(theme) {
    document.documentElement.setAttribute('data-bs-theme', theme);
    for (const sheet of sheets)
      sheet.link.media = sheet.dark === (theme === 'dark') ? 'all' : 'not all';
  }
  function follow(theme) {
    appearance = theme === 'dark' ? 'dark' : 'light';
    apply(appearance);
  }
  follow(typeof window.executeInTavloSync === 'function' ? window.executeInTavloSync('appearance', 'page') : '');
  window.addEventListener('beforeprint', function () { apply('light'); });
  window.addEventListener('afterprint', function () { apply(appearance); });
  window.marvolinTheme = Object.freeze({
    // The program's appearance changed: options.appearance is "dark" or "light".
    set(options) {
      follow(options.appearance);
    }
  });
})();
