// ESLint for every script of ours: the page's modules, the emulator, the
// tests and the benchmarks. Third-party code (node_modules, vendored
// libraries copied into the build) is not ours to lint.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build*/**', 'node_modules/**', 'frontend/vendor/**'] },
  js.configs.recommended,
  {
    files: ['**/*.js', '**/*.mjs'],
    languageOptions: { ecmaVersion: 2023, sourceType: 'module', globals: { ...globals.node } },
    rules: {
      'no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
      eqeqeq: ['error', 'always'],
      'prefer-const': 'error',
    },
  },
  {
    files: ['frontend/**/*.js', 'shell/gtk/page_api.js'],
    languageOptions: { globals: { ...globals.browser } },
  },
  {
    // The page API script is a template: the native side fills in the method list.
    files: ['shell/gtk/page_api.js'],
    languageOptions: { sourceType: 'script', globals: { __TALVO_METHODS__: 'readonly', __TALVO_FRAME_PROOF__: 'readonly' } },
  },
];
