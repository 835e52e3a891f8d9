const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['build/**', 'node_modules/**', 'demo/hosted-app/vendor/**'] },
  js.configs.recommended,
  {
    files: ['scripts/**/*.js', 'tests/web/**/*.js', 'demo/hosted-app/public/**/*.js', 'bench/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: { ...globals.browser } },
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
      eqeqeq: ['error', 'always'],
      'no-implicit-globals': 'error',
    },
  },
  {
    // The build joins these files into function scopes (cmake/BuildSettings.cmake): each
    // is linted as the body of a function, and may only reach what its scope shares.
    files: ['scripts/**/*.js'],
    ignores: ['scripts/globals.js'],
    languageOptions: { parserOptions: { ecmaFeatures: { globalReturn: true } } },
  },
  {
    // The one object through which the files of the gated integration scope share state.
    files: ['scripts/integration/**/*.js'],
    ignores: ['scripts/integration/links.js', 'scripts/integration/state.js'],
    languageOptions: { globals: { desktop: 'readonly' } },
  },
  {
    // Test files run inside one async function body after lib.js, which defines these.
    // Tests wait for conditions and events; only the benchmarks may sleep.
    files: ['tests/web/**/*.js', 'bench/**/*.js'],
    languageOptions: {
      globals: Object.fromEntries(
        ['scripts', 'settings', 'test', 'eq', 'assert', 'nextFrame', 'waitFor', 'nextEvent', 'timersPassed',
          'versionLabel', 'moveFocus', 'recordTitles', 'shownTitle', 'reportedTitles', 'reportedDialogs', 'freshInstance', 'click', '__log'].map((name) => [name, 'readonly']),
      ),
    },
    rules: { 'no-unused-vars': ['error', { vars: 'local', args: 'none', caughtErrors: 'none' }], 'no-implicit-globals': 'off', 'no-redeclare': 'off' },
  },
  {
    files: ['bench/**/*.js'],
    languageOptions: { globals: { sleep: 'readonly' } },
  },
  {
    files: ['demo/hosted-app/*.js', 'eslint.config.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'commonjs', globals: { ...globals.node } },
    rules: { 'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }], eqeqeq: ['error', 'always'] },
  },
];
