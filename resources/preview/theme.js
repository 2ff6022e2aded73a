// Bootstrap styles the whole page by the root's theme attribute; keep it in
// step with the system appearance for as long as the page lives.
(function () {
  'use strict';
  const query = window.matchMedia('(prefers-color-scheme: dark)');
  function apply() {
    document.documentElement.setAttribute('data-bs-theme', query.matches ? 'dark' : 'light');
  }
  apply();
  query.addEventListener('change', apply);
})();
