// The harness imports the HTTP executor by its file path, which the package's types do not list.
declare module 'selenium-webdriver/http/index.js' {
  export * from 'selenium-webdriver/http'
}
