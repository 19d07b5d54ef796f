// Vitest's set-up for every test file. On a machine that builds and tests
// other things at the same time, a render the page makes at once can take
// seconds: a waitFor gives up only after that long (it ends as soon as its
// check holds, so a passing test waits no longer).
import { configure } from '@testing-library/react';

configure({ asyncUtilTimeout: 10_000 });
