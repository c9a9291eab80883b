Shader "Korvane/Demo/Default"
{
  SubShader { Pass { } }
}
