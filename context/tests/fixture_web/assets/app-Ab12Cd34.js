import "./alpha-11111111.js"; console.log("app");
